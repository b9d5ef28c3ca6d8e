"""tableconvert against the tools whose formats it writes: numpy loads and
writes .npy files, OpenCV reads and writes .flo files, ImageMagick moves
a picture by an exported ST map exactly as tablepreview moves it, and
G'MIC's relative warp by an exported displacement map, negated, too. The field,
the flow and the map are upright (their first row is the display's top row,
table row 203, and rows count downwards); with -t they keep file order.

Run by CTest with Debian's python3 (which sees python3-numpy and
python3-opencv) as: check_tableconvert_tools.py BUILD_DIRECTORY
"""
import os
import subprocess
import tempfile

import cv2
import numpy as np

from tool_checks import check, checks_made, grey_of, program, run


def table_of(path):
    data = np.fromfile(path, dtype="<u2")
    assert data.size == 65280, path
    return data.reshape(204, 320)


work = tempfile.mkdtemp(prefix="tableconvert-tools-")
os.chdir(work)
run(program("spacegen"), "space.tab")
run(program("smokegen"), "smoke.tab")
run(program("hurricanegen"), "storm.tab")
outside = np.arange(65280, dtype=np.uint32) % 65536
outside[::97] = 65280 + (np.arange(outside[::97].size) % 256)
outside.astype("<u2").tofile("outside.tab")
tables = ["space.tab", "smoke.tab", "storm.tab", "outside.tab"]



def upright(values):
    """A table-ordered array as the picture-like files hold it: top row first."""
    return values[::-1]


# numpy reads what tableconvert writes.
rows, columns = np.mgrid[0:204, 0:320]
for name in tables:
    table = table_of(name)
    run(program("tableconvert"), name, "entries.npy")
    entries = np.load("entries.npy")
    check(entries.dtype == np.dtype("<u2") and entries.shape == (204, 320), f"{name}: {entries.dtype} {entries.shape}")
    check(np.array_equal(entries, table), f"{name}: entries differ (they keep file order)")
    row, column = np.divmod(entries.astype(np.int64), 320)
    for order in [[], ["-t"]]:
        # Upright, a source row r of the table is the picture's row 203 - r.
        shown_row, shown_rows = (row, rows) if order else (203 - row, 203 - rows)
        arrange = (lambda values: values) if order else upright
        run(program("tableconvert"), *order, "-k", "field", name, "field.npy")
        field = np.load("field.npy")
        check(field.dtype == np.dtype("<f4") and field.shape == (204, 320, 2), f"{name}: {field.dtype} {field.shape}")
        check(np.array_equal(field[..., 0], arrange(column)) and np.array_equal(field[..., 1], arrange(shown_row)),
              f"{name} {order}: field differs")
        # OpenCV reads the flow: the offset from each cell to its source.
        run(program("tableconvert"), *order, name, "flow.flo")
        flow = cv2.readOpticalFlow("flow.flo")
        check(flow.shape == (204, 320, 2), f"{name}: flow {flow.shape}")
        check(np.array_equal(flow[..., 0], arrange(column - columns)) and
              np.array_equal(flow[..., 1], arrange(shown_row - shown_rows)), f"{name} {order}: flow differs")

# tableconvert reads what numpy and OpenCV write, in every accepted type.
table = table_of("storm.tab")
row, column = np.divmod(table.astype(np.int64), 320)
for dtype in ["<u2", "<i2", "<i4", "<f4", "<f8"]:
    # int16 holds entries up to 32767 only: the upper half of the grid is
    # left out there.
    entries = table % 32768 if dtype == "<i2" else table
    np.save("mine.npy", entries.astype(dtype))
    run(program("tableconvert"), "mine.npy", "back.tab")
    check(np.array_equal(table_of("back.tab"), entries), f"entries {dtype}")
    np.save("mine.npy", np.stack([column, row], axis=-1).astype(dtype))
    run(program("tableconvert"), "-t", "mine.npy", "back.tab")
    check(np.array_equal(table_of("back.tab"), table), f"field {dtype} in file order")
    np.save("mine.npy", upright(np.stack([column, 203 - row], axis=-1)).astype(dtype))
    run(program("tableconvert"), "mine.npy", "back.tab")
    check(np.array_equal(table_of("back.tab"), table), f"field {dtype} upright")
cv2.writeOpticalFlow("mine.flo", np.stack([column - columns, row - rows], axis=-1).astype(np.float32))
run(program("tableconvert"), "-t", "mine.flo", "back.tab")
check(np.array_equal(table_of("back.tab"), table), "flow written by OpenCV, file order")
cv2.writeOpticalFlow("mine.flo", upright(np.stack([column - columns, rows - row], axis=-1)).astype(np.float32))
run(program("tableconvert"), "mine.flo", "back.tab")
check(np.array_equal(table_of("back.tab"), table), "flow written by OpenCV, upright")

# ImageMagick moves a picture by the map exactly as the display does: an
# upright map moves the picture as the display shows it (row 0 at the
# bottom), a -t map as tablepreview -t shows it (row 0 at the top).
picture = ((np.arange(65280).reshape(204, 320) * 7919) % 251).astype(np.uint8)
picture.tofile("picture.gray")
subprocess.run(["convert", "-size", "320x204", "-depth", "8", "gray:picture.gray", "picture.png"], check=True)
for name in ["space.tab", "smoke.tab", "storm.tab"]:
    for order in [[], ["-t"]]:
        run(program("tableconvert"), *order, name, "map.png")
        subprocess.run(["convert", "picture.png", "map.png", "-interpolate", "nearest-neighbor", "-compose", "Distort",
                        "-composite", "moved.png"], check=True)
        run(program("tablepreview"), *order, "-f1", "-z1", "-ipicture.png", name, "moved.gif")
        moved_by_magick, moved_by_preview = grey_of("moved.png"), grey_of("moved.gif")
        check(np.array_equal(moved_by_magick, moved_by_preview),
              f"{name} {order}: {np.count_nonzero(moved_by_magick != moved_by_preview)} pixels differ")
        source_row, source_column = np.divmod(table_of(name).astype(np.int64), 320)
        expected = picture[source_row, source_column] if order else upright(picture[203 - source_row, source_column])
        check(np.array_equal(moved_by_magick, expected), f"{name} {order}: not the picture moved by the table")

# An identity map made by ImageMagick itself reads back as the identity table.
subprocess.run(["convert", "-size", "320x204", "xc:", "-depth", "16", "-fx", "i/(w-1)", "red.png"], check=True)
subprocess.run(["convert", "-size", "320x204", "xc:", "-depth", "16", "-fx", "j/(h-1)", "green.png"], check=True)
subprocess.run(["convert", "red.png", "green.png", "-size", "320x204", "xc:black", "-colorspace", "sRGB",
                "-combine", "-depth", "16", "PNG48:identity.png"], check=True)
run(program("tableconvert"), "identity.png", "identity.tab")
check(np.array_equal(table_of("identity.tab").ravel(), np.arange(65280)), "identity map made by ImageMagick")

# G'MIC's relative warp (-warp mode 1, backward-relative) takes each pixel
# from the pixel at minus its offset, the opposite of ImageMagick's
# Displace: the manual's recipe negates the map's offsets, and a table
# written as a displacement map then moves a photo under G'MIC as the
# display moves it (nearest, edges clamped), pixel for pixel.


def gmic_warp(photo, displacement, scale, negate=True):
    factor = f"{{{'-' if negate else ''}{scale}/32768}}"
    subprocess.run(["gmic", "-v", "0", photo, displacement, "-channels[1]", "0,1", "-sub[1]", "32768",
                    "-mul[1]", factor, "-warp[0]", "[1],1,0,1", "-output[0]", "warped.png"], check=True)
    return grey_of("warped.png")


run(program("tablegen"), "-e", "rot = 0.3", "-e", "zoom = 1.2", "-w", "clamp", "turn.tab")
for name, scale in [("turn.tab", "100"), ("storm.tab", "320"), ("space.tab", "320")]:
    run(program("tableconvert"), "-d", scale, name, "warp-map.png")
    run(program("tablepreview"), "-f1", "-z1", "-ipicture.png", name, "moved.gif")
    shown = grey_of("moved.gif")
    warped = gmic_warp("picture.png", "warp-map.png", scale)
    check(np.array_equal(warped, shown), f"G'MIC's warp by {name}: {np.count_nonzero(warped != shown)} pixels differ")
    opposite = gmic_warp("picture.png", "warp-map.png", scale, negate=False)
    check(np.count_nonzero(opposite != shown) > 30000, f"G'MIC's warp by {name} as written is the opposite warp")
# The maps tableconvert writes hold whole offsets; where a map's offset is
# exactly half-way between two pixels, G'MIC takes the one to the left (or
# above) and ImageMagick the one to the right (or below), as tableconvert
# -r nearest does.
ramp = np.tile(np.arange(320) % 251, (204, 1)).astype(np.uint8)
ramp.tofile("ramp.gray")
subprocess.run(["convert", "-size", "320x204", "-depth", "8", "gray:ramp.gray", "ramp.png"], check=True)
for offset, by_gmic, by_magick in [(0.5, 10, 11), (-0.5, 9, 10), (0.25, 10, 10), (-0.75, 9, 9)]:
    red = np.full((204, 320), 32768 + offset * 32768)
    np.stack([red, np.full_like(red, 32768), np.full_like(red, 32768)], axis=-1).astype(">u2").tofile("half.rgb")
    subprocess.run(["convert", "-size", "320x204", "-endian", "MSB", "-depth", "16", "rgb:half.rgb", "PNG48:half.png"],
                   check=True)
    warped = gmic_warp("ramp.png", "half.png", 1)
    subprocess.run(["convert", "ramp.png", "half.png", "-interpolate", "nearest-neighbor", "-define", "compose:args=1",
                    "-compose", "Displace", "-composite", "displaced.png"], check=True)
    check(warped[100, 10] == by_gmic and grey_of("displaced.png")[100, 10] == by_magick,
          f"an offset of {offset}: G'MIC takes {warped[100, 10]}, ImageMagick {grey_of('displaced.png')[100, 10]}")

print(f"tableconvert against numpy, OpenCV, ImageMagick and G'MIC: {checks_made()} passed, 0 failed")
