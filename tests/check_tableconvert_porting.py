"""The porting recipes of tableconvert's manual page, run against the real
tools: maps and flows made by ImageMagick and OpenCV from upright pictures,
brought in by tableconvert, move a picture on the display as those tools
moved it; and displacement maps go both ways pixel for pixel as
ImageMagick's own -compose Displace takes them.

Run by CTest with Debian's python3 as: check_tableconvert_porting.py BUILD_DIRECTORY
"""
import os
import subprocess
import tempfile

import cv2
import numpy as np

from tool_checks import check, checks_made, grey_of, program, run


def magick(*words):
    subprocess.run(["convert", *[str(w) for w in words]], check=True)


def save_grey(path, pixels):
    pixels.astype(np.uint8).tofile("picture.gray")
    magick("-size", "320x204", "-depth", "8", "gray:picture.gray", path)


def save_rgb16(path, red, green):
    rgb = np.stack([red, green, np.full_like(red, 32768)], axis=-1).astype(">u2")
    rgb.tofile("map.rgb")
    magick("-size", "320x204", "-endian", "MSB", "-depth", "16", "rgb:map.rgb", f"PNG48:{path}")


def save_rgb8(path, red, green):
    rgb = np.stack([red, green, np.full_like(red, 128)], axis=-1).astype(np.uint8)
    rgb.tofile("map.rgb")
    magick("-size", "320x204", "-depth", "8", "rgb:map.rgb", f"PNG24:{path}")


def shown_after_one_move(table, photo, *switches):
    """What the display shows after one move of the table over the photo."""
    run(program("tablepreview"), *switches, "-f1", "-z1", f"-i{photo}", table, "moved.gif")
    return grey_of("moved.gif")


def differing(a, b):
    return np.count_nonzero(a != b)


os.chdir(tempfile.mkdtemp(prefix="tableconvert-porting-"))
# A photo with detail everywhere: smooth random texture, top row first.
random = np.random.default_rng(20)
texture = cv2.GaussianBlur(random.uniform(0, 255, (204, 320)), (0, 0), 3)
texture = (texture - texture.min()) * 255 / (texture.max() - texture.min())
photo = np.round(texture).astype(np.uint8)
save_grey("photo.png", photo)

# An identity ST map made by ImageMagick, top row first as its pictures are.
magick("-size", "320x204", "xc:", "-depth", "16", "-fx", "i/(w-1)", "red.png")
magick("-size", "320x204", "xc:", "-depth", "16", "-fx", "j/(h-1)", "green.png")
magick("red.png", "green.png", "-size", "320x204", "xc:black", "-colorspace", "sRGB", "-combine", "-depth", "16",
       "PNG48:identity.png")

# ImageMagick's -swirl, applied to the identity map and brought in as an ST
# map, turns the photo on the display the way ImageMagick turned it.
magick("identity.png", "-interpolate", "nearest-neighbor", "-swirl", "120", "-depth", "16", "PNG48:swirl-map.png")
magick("photo.png", "-interpolate", "nearest-neighbor", "-swirl", "120", "swirled.png")
run(program("tableconvert"), "swirl-map.png", "swirl.tab")
swirled, shown = grey_of("swirled.png"), shown_after_one_move("swirl.tab", "photo.png")
check(differing(swirled, photo) > 20000, "the swirl moves the photo")
check(differing(shown, swirled) == 0, f"swirl: {differing(shown, swirled)} pixels differ from ImageMagick's")
# In file order the same map turns the other way on the display.
run(program("tableconvert"), "-t", "swirl-map.png", "swirl-t.tab")
check(differing(shown_after_one_move("swirl-t.tab", "photo.png"), swirled) > 20000, "-t keeps file order")

# ImageMagick's -distort resamples with a filter of its own, and with
# -filter point it interpolates (bilinear by default): only with both
# -filter point and -interpolate nearest-neighbor does a map distorted by
# it move the photo as it moves it.
nearest = ["-interpolate", "nearest-neighbor"]
for filtering, same in [(["-filter", "point", *nearest], True), (["-filter", "point"], False), (nearest, False),
                        ([], False)]:
    magick("identity.png", *filtering, "-distort", "SRT", "0.9,17", "-depth", "16", "PNG48:rotation-map.png")
    magick("photo.png", *filtering, "-distort", "SRT", "0.9,17", "rotated.png")
    run(program("tableconvert"), "rotation-map.png", "rotation.tab")
    rotated, shown = grey_of("rotated.png"), shown_after_one_move("rotation.tab", "photo.png")
    check((differing(shown, rotated) == 0) == same,
          f"-distort {filtering}: {differing(shown, rotated)} pixels differ from ImageMagick's")

# OpenCV: the flow that calcOpticalFlowFarneback computes from the second
# photo to the first (next, prev) is the pull direction a table takes; the
# photos stay as they are, top row first. Brought in, the table moves the
# first photo towards the second as the display shows it.
second = np.roll(photo, (3, 5), axis=(0, 1))  # 5 right and 3 down in the picture
save_grey("second.png", second)
errors = {}
for name, (a, b) in {"pull": (second, photo), "push": (photo, second)}.items():
    flow = cv2.calcOpticalFlowFarneback(a, b, None, 0.5, 3, 15, 5, 5, 1.2, 0)
    cv2.writeOpticalFlow(f"{name}.flo", flow)
    run(program("tableconvert"), f"{name}.flo", f"{name}.tab")
    shown = shown_after_one_move(f"{name}.tab", "photo.png").astype(int)
    errors[name] = np.abs(shown - second.astype(int))[20:-20, 20:-20].mean()
still = np.abs(photo.astype(int) - second.astype(int))[20:-20, 20:-20].mean()
check(errors["pull"] < still / 10, f"the pull flow moves the photo onto the second: {errors} against {still}")
check(errors["push"] > still, f"the flow from first to second moves away: {errors} against {still}")

# A -k field array is a map for OpenCV's remap: it moves the photo as the
# display moves it.
run(program("tableconvert"), "-k", "field", "swirl.tab", "swirl-field.npy")
field = np.load("swirl-field.npy")
remapped = cv2.remap(photo, field[..., 0], field[..., 1], cv2.INTER_NEAREST)
shown = shown_after_one_move("swirl.tab", "photo.png")
check(differing(remapped, shown) == 0, f"remap by the field: {differing(remapped, shown)} pixels differ")

# Displacement maps: ImageMagick's -compose Displace with nearest sampling.
# Random maps of 16 and of 8 bits (colour and grey), read with -d SCALE, move the photo as
# ImageMagick moves it (-w clamp is its default edge, the virtual pixels).
ys, xs = np.mgrid[0:204, 0:320]
for bits, scale in [(16, "12.5"), (16, "3"), (8, "20"), (8, "7.3")]:
    smooth = [cv2.GaussianBlur(random.uniform(0, 1, (204, 320)), (0, 0), 6) for _ in range(2)]
    red, green = [(s - s.min()) / (s.max() - s.min()) for s in smooth]
    if scale == "3":  # offsets of exactly -1.5, 0 and 1.5: ImageMagick takes halves right and down
        halves = [random.choice([16384, 32768, 49152], (204, 320)) for _ in range(2)]
        save_rgb16("displace.png", *halves)
    elif bits == 16:
        save_rgb16("displace.png", np.round(red * 65535), np.round(green * 65535))
    elif scale == "20":
        save_rgb8("displace.png", np.round(red * 255), np.round(green * 255))
    else:  # a grey map moves along both axes by the same value
        save_grey("displace.png", np.round(red * 255))
    magick("photo.png", "displace.png", "-interpolate", "nearest-neighbor", "-define", f"compose:args={scale}",
           "-compose", "Displace", "-composite", "displaced.png")
    run(program("tableconvert"), "-w", "clamp", "-d", scale, "displace.png", "displace.tab")
    displaced, shown = grey_of("displaced.png"), shown_after_one_move("displace.tab", "photo.png")
    check(differing(displaced, photo) > 10000, f"{bits}-bit map at {scale} moves the photo")
    check(differing(shown, displaced) == 0,
          f"{bits}-bit displacement at {scale}: {differing(shown, displaced)} pixels differ from ImageMagick's")

# And the other way: a table written as a displacement map moves the photo
# under ImageMagick as the display moves it, for tables that wrap round
# the edges too (a scale of 320 reaches every cell).
run(program("tablegen"), "-e", "rot = 0.3", "-e", "zoom = 1.2", "-w", "clamp", "turn.tab")
run(program("hurricanegen"), "storm.tab")
run(program("spacegen"), "space.tab")
for table, scale in [("turn.tab", "100"), ("storm.tab", "320"), ("space.tab", "320"), ("turn.tab", "16384")]:
    out = run(program("tableconvert"), "-d", scale, table, "out-map.png")
    check("clamped: 0," in out, f"{table} at {scale}: every offset within reach\n{out}")
    magick("photo.png", "out-map.png", "-interpolate", "nearest-neighbor", "-define", f"compose:args={scale}",
           "-compose", "Displace", "-composite", "displaced.png")
    displaced, shown = grey_of("displaced.png"), shown_after_one_move(table, "photo.png")
    check(differing(shown, displaced) == 0,
          f"{table} as a map at {scale}: {differing(shown, displaced)} pixels differ from ImageMagick's")
    run(program("tableconvert"), "-d", scale, "out-map.png", "back.tab")
    check(open("back.tab", "rb").read() == open(table, "rb").read(), f"{table} at {scale}: the map reads back exactly")
# Offsets beyond the scale's reach are clamped to the map's extreme, and said.
out = run(program("tableconvert"), "-d", "10", "storm.tab", "out-map.png")
check("clamped: 0," not in out, f"a storm does not fit a scale of 10\n{out}")

print(f"tableconvert porting recipes against ImageMagick and OpenCV: {checks_made()} passed, 0 failed")
