"""tablepreview's animations decoded by the tools they are made for, frame
by frame against the still pictures of the same frames (`-s -fN`): the
lossless WebP by libwebp (through Pillow, and webpmux with dwebp), the
lossless WebM and MP4 by ffmpeg, the lossy ones by ffprobe (codec, pixel
format, frame rate, frame count) and ffmpeg (close to the stills), the GIF
by ffmpeg, ImageMagick and chromium (its ImageDecoder), and the PNG frames
of a folder. A sequence's frames are those of each table alone, started
from where the one before it left the picture. The still pictures stand
the right way up on a real photo-like picture: ImageMagick's top row is
the display's top row.

Run by CTest with Debian's python3 as: check_tablepreview_animations.py BUILD_DIRECTORY
"""
import glob
import json
import os
import subprocess
import tempfile
from fractions import Fraction

import numpy as np
from PIL import Image

from tool_checks import check, checks_made, program, run

PREVIEW = program("tablepreview")
WIDTH, HEIGHT = 640, 408  # zoom 2


def still(table, frames, *switches, start="photo.png", name="still.png"):
    """The still picture after `frames` frames, as RGB rows top first."""
    run(PREVIEW, "-s", f"-f{frames}", f"-i{start}", *switches, table, name)
    return png_pixels(name)


def png_pixels_of_run(table, frames):
    """The still picture after `frames` frames of the burning wave form, at zoom 1."""
    run(PREVIEW, "-s", f"-f{frames}", "-z1", table, "burn.png")
    return png_pixels("burn.png")


def png_pixels(path):
    with Image.open(path) as picture:
        return np.asarray(picture.convert("RGB"))


def rgb(path):
    """Every frame of a video or GIF as ffmpeg decodes it."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, HEIGHT, WIDTH, 3)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", path],
                         capture_output=True, check=True, text=True).stdout
    return json.loads(out)["streams"][0]


def webp_frames(path):
    with Image.open(path) as animation:
        frames = []
        for index in range(animation.n_frames):
            animation.seek(index)
            frames.append(np.asarray(animation.convert("RGB")))
        return np.stack(frames), animation.info.get("duration"), animation.info.get("loop")


work = tempfile.mkdtemp(prefix="tablepreview-animations-")
os.chdir(work)
run(program("hurricanegen"), "storm.tab")
run(program("smokegen"), "smoke.tab")
run(program("spacegen"), "space.tab")
# A photo-like picture: a gradient sky (smooth, where banding would show)
# with a bright sun in its top left quarter, so that upside down shows.
subprocess.run(["convert", "-size", "640x408", "gradient:#10205a-#f0a060", "(", "-size", "320x204",
                "radial-gradient:#fff8d0-#00000000", ")", "-gravity", "northwest", "-compose", "screen",
                "-composite", "-depth", "8", "PNG24:photo.png"], check=True)
FRAMES = 6
stills = np.stack([still("storm.tab", n, "-c") for n in range(1, FRAMES + 1)])
check(stills.shape == (FRAMES, HEIGHT, WIDTH, 3), f"stills of shape {stills.shape}")
# The sun of the start picture is at the top left on screen: frame 1 of a
# table that barely moves it still has its brightest part there.
top_left = stills[0, : HEIGHT // 2, : WIDTH // 2].mean()
bottom_right = stills[0, HEIGHT // 2 :, WIDTH // 2 :].mean()
check(top_left > bottom_right, f"the still stands upside down ({top_left:.1f} above, {bottom_right:.1f} below)")

# The lossless kinds equal the stills in every frame.
run(PREVIEW, f"-f{FRAMES}", "-c", "-iphoto.png", "storm.tab", "storm.webp")
frames, duration, loop = webp_frames("storm.webp")
check(np.array_equal(frames, stills), "the WebP's frames (libwebp through Pillow) are not the stills")
check(duration == 40 and loop == 0, f"the WebP shows frames {duration} ms apart, loop {loop}")
for index in (1, FRAMES):
    subprocess.run(["webpmux", "-get", "frame", str(index), "storm.webp", "-o", "frame.webp"], check=True,
                   capture_output=True)
    subprocess.run(["dwebp", "frame.webp", "-ppm", "-o", "frame.ppm"], check=True, capture_output=True)
    check(np.array_equal(np.asarray(Image.open("frame.ppm").convert("RGB")), stills[index - 1]),
          f"frame {index} of the WebP, by webpmux and dwebp, is not its still")
# A browser shows the WebP: chromium decodes its first frame onto a canvas,
# and the frame's pixels are the first still's (the picture given inline,
# so that the canvas may be read).
import base64
page = f"""<!doctype html><body><pre id="result">waiting</pre><script>
const picture = new Image();
picture.onload = () => {{
  const canvas = document.createElement("canvas");
  canvas.width = picture.width; canvas.height = picture.height;
  const context = canvas.getContext("2d");
  context.drawImage(picture, 0, 0);
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = [];
  for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);
  document.getElementById("result").textContent = canvas.width + " " + canvas.height + " " + btoa(String.fromCharCode(...rgb.slice(0, 3 * {WIDTH} * 8)));
}};
picture.onerror = () => {{ document.getElementById("result").textContent = "error"; }};
picture.src = "data:image/webp;base64,{base64.b64encode(open("storm.webp", "rb").read()).decode()}";
</script>"""
open("webp.html", "w").write(page)
sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
dom = subprocess.run(["chromium", "--headless", "--disable-gpu", *sandbox, "--no-first-run",
                      "--disable-background-networking", f"--user-data-dir={work}/profile", "--virtual-time-budget=5000",
                      "--dump-dom", f"file://{work}/webp.html"], capture_output=True, text=True, timeout=120).stdout
shown = dom.split('<pre id="result">')[1].split("</pre>")[0].split()
check(shown[:2] == [str(WIDTH), str(HEIGHT)], f"chromium shows the WebP as {shown[:2]}")
rows = np.frombuffer(base64.b64decode(shown[2]), np.uint8).reshape(8, WIDTH, 3)
check(np.array_equal(rows, stills[0][:8]), "chromium's first frame of the WebP is not the first still")

for video in ("storm.webm", "storm.mp4"):
    out = run(PREVIEW, f"-f{FRAMES}", "-l", "-r50", "-c", "-iphoto.png", "storm.tab", video)
    check("at 50 frames per second, " in out and "lossless in RGB" in out, out)
    check(np.array_equal(rgb(video), stills), f"the lossless {video}'s frames (ffmpeg) are not the stills")
    stream = probe(video)
    check(stream["r_frame_rate"] == "50/1" and int(stream["nb_read_frames"]) == FRAMES, f"{video}: {stream}")
    check(stream["pix_fmt"] == "gbrp", f"{video} is lossless in {stream['pix_fmt']}")

# The lossy videos: the codec, 4:2:0, the rate and every frame, close to the stills.
for video, codec in (("lossy.webm", "vp9"), ("lossy.mp4", "h264")):
    out = run(PREVIEW, f"-f{FRAMES}", "-d5", "-c", "-iphoto.png", "storm.tab", video)
    check("at 20 frames per second, " in out and "constant quality" in out, out)
    stream = probe(video)
    check(stream["codec_name"] == codec and stream["pix_fmt"] == "yuv420p", f"{video}: {stream}")
    check(stream["r_frame_rate"] == "20/1" and int(stream["nb_read_frames"]) == FRAMES, f"{video}: {stream}")
    error = np.abs(rgb(video).astype(int) - stills.astype(int)).mean()
    check(error < 3, f"{video} differs from the stills by {error:.2f} on average")

# The GIF is the still through its palette: ffmpeg and ImageMagick decode
# the same frames (grey: 256 levels, the palette holds every one).
grey_stills = np.stack([still("storm.tab", n) for n in range(1, FRAMES + 1)])
run(PREVIEW, f"-f{FRAMES}", "-iphoto.png", "storm.tab", "storm.gif")
check(np.array_equal(rgb("storm.gif"), grey_stills), "the GIF's frames (ffmpeg) are not the stills")


def magick_frames(path, shape):
    raw = subprocess.run(["convert", path, "-coalesce", "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(shape)


check(np.array_equal(magick_frames("storm.gif", grey_stills.shape), grey_stills),
      "the GIF's frames (ImageMagick) are not the stills")


def chromium_frames(path):
    """Every frame of a GIF as chromium decodes it (its ImageDecoder, the
    browser's own GIF decoder), RGB, through the pages' driver, which waits
    for the page's answer however long the decoding takes."""
    data = base64.b64encode(open(path, "rb").read()).decode()
    open("gif.html", "w").write(f"""<!doctype html><body><script>
window.decodeAll = async () => {{
  const data = Uint8Array.from(atob("{data}"), c => c.charCodeAt(0));
  const decoder = new ImageDecoder({{data, type: "image/gif"}});
  await decoder.tracks.ready;
  const frames = [];
  for (let i = 0; i < decoder.tracks.selectedTrack.frameCount; ++i) {{
    const {{image}} = await decoder.decode({{frameIndex: i}});
    const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
    canvas.getContext("2d").drawImage(image, 0, 0);
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(rgba.length / 4 * 3);
    for (let p = 0, q = 0; p < rgba.length; p += 4) {{ rgb[q++] = rgba[p]; rgb[q++] = rgba[p + 1]; rgb[q++] = rgba[p + 2]; }}
    let text = "";
    for (let at = 0; at < rgb.length; at += 8192) text += String.fromCharCode(...rgb.subarray(at, at + 8192));
    frames.push(canvas.width + "x" + canvas.height + ":" + btoa(text));
    image.close();
  }}
  return frames.join(" ");
}};
</script>""")
    steps = [{"open": f"file://{work}/gif.html"}, {"eval": "decodeAll()"}]
    open("gif-steps.json", "w").write(json.dumps(steps))
    driver = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_driver.js")
    answer = subprocess.run(["node", driver, "chromium", "gif-steps.json"], capture_output=True, text=True,
                            timeout=300).stdout.strip().splitlines()
    check(answer and not answer[-1].startswith("error"), f"chromium did not decode {path}: {answer[-1:]}")
    frames = []
    for frame in json.loads(answer[-1]).split():
        size, _, pixels = frame.partition(":")
        width, height = map(int, size.split("x"))
        frames.append(np.frombuffer(base64.b64decode(pixels), np.uint8).reshape(height, width, 3))
    return np.stack(frames)


# The GIF stores of each frame only what changed: giflib's reading is in
# the unit tests; here every other decoder it is made for shows the same
# frames, at zoom 1: the burning wave form (few colours, a black
# background), a grey picture moved, a table that moves nothing (frames
# without a change) and a colour picture of 256 colours (no index free for
# transparency in most frames), each against the stills where the still
# shows the GIF's colours, and the decoders against each other.
run(program("tablegen"), "-e", "dx = 0", "still.tab")
convert_noise = ["convert", "-size", "320x204", "xc:", "+noise", "Random", "-depth", "8", "PNG24:noise.png"]
subprocess.run(convert_noise, check=True)
gif_cases = [
    ("burning smoke", ["smoke.tab"], lambda n: png_pixels_of_run("smoke.tab", n)),
    ("a grey picture moved", ["-iphoto.png", "storm.tab"], lambda n: still("storm.tab", n, "-z1")),
    ("a picture that does not move", ["-iphoto.png", "still.tab"], lambda n: still("still.tab", n, "-z1")),
    ("256 colours of noise", ["-c", "-inoise.png", "space.tab"], None),
]
for what, arguments, expected in gif_cases:
    out = run(PREVIEW, f"-f{FRAMES}", "-z1", *arguments, "case.gif")
    if expected is None:
        check(" in 256 colours, dithered" in out, f"{what}: {out}")
    by_chromium = chromium_frames("case.gif")
    check(by_chromium.shape == (FRAMES, 204, 320, 3), f"{what}: chromium shows frames of {by_chromium.shape}")
    by_ffmpeg = np.frombuffer(subprocess.run(["ffmpeg", "-v", "error", "-i", "case.gif", "-f", "rawvideo", "-pix_fmt",
                                              "rgb24", "-"], capture_output=True, check=True).stdout, np.uint8)
    check(np.array_equal(by_ffmpeg.reshape(by_chromium.shape), by_chromium), f"{what}: ffmpeg and chromium differ")
    check(np.array_equal(magick_frames("case.gif", by_chromium.shape), by_chromium),
          f"{what}: ImageMagick and chromium differ")
    if expected is not None:
        stills_of_case = np.stack([expected(n) for n in range(1, FRAMES + 1)])
        check(np.array_equal(by_chromium, stills_of_case), f"{what}: the frames are not the stills")

# A folder of PNG frames: one file per frame, each its still.
out = run(PREVIEW, f"-f{FRAMES}", "-c", "-iphoto.png", "storm.tab", "frames/")
names = sorted(glob.glob("frames/*.png"))
check([os.path.basename(n) for n in names] == [f"frame-{n:04d}.png" for n in range(1, FRAMES + 1)], f"{names}")
check(all(np.array_equal(png_pixels(n), s) for n, s in zip(names, stills)), "a PNG frame is not its still")

# A sequence: 3 frames of the storm, then 4 of the smoke, then 2 of space.
# Each step's frames are its table alone, started from the last frame of
# the step before (a still in colour, exactly the colours it left).
run(PREVIEW, "-f3:4:2", "-l", "-c", "-iphoto.png", "storm.tab", "smoke.tab", "space.tab", "sequence.webm")
sequence = rgb("sequence.webm")
check(sequence.shape[0] == 9, f"the sequence has {sequence.shape[0]} frames")
start = "photo.png"
at = 0
for table, frames in (("storm.tab", 3), ("smoke.tab", 4), ("space.tab", 2)):
    # Each step alone from the picture where the last one stopped, at zoom 1
    # so that it is the picture itself.
    alone = [still(table, n, "-c", "-z1", start=start, name=f"alone-{n}.png") for n in range(1, frames + 1)]
    for n, frame in enumerate(alone):
        check(np.array_equal(sequence[at + n][::2, ::2], frame), f"frame {at + n + 1} of the sequence ({table} {n + 1})")
    os.replace(f"alone-{frames}.png", "step-start.png")
    start = "step-start.png"
    at += frames

# Frame times: an MP4 keeps the rate exactly (its time base is the rate's),
# a WebM in whole milliseconds (Matroska's), each frame's time the nearest:
# at 120 frames a second 0, 8, 17, 25 ms, at 7 a second 143 ms apart but
# one of 142.
def frame_times(path):
    """Each frame's time, exactly: its timestamp in the stream's time base."""
    def entries(what):
        return subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", what, "-of",
                               "csv=p=0", path], capture_output=True, text=True, check=True).stdout.split()
    base = Fraction(entries("stream=time_base")[0].strip(","))
    return [int(pts.strip(",")) * base for pts in entries("frame=best_effort_timestamp")]


for rate in (120, 7):
    for ending in ("mp4", "webm"):
        run(PREVIEW, "-f8", "-z1", f"-r{rate}", "storm.tab", f"rate.{ending}")
        times = frame_times(f"rate.{ending}")
        check(len(times) == 8, f"{rate} a second, {ending}: {len(times)} frames")
        if ending == "mp4":
            wanted = [Fraction(n, rate) for n in range(8)]
        else:
            wanted = [Fraction(round(Fraction(n * 1000, rate)), 1000) for n in range(8)]
        check(times == wanted, f"{rate} a second, {ending}: {[str(t) for t in times]}")

print(f"{checks_made()} checks of tablepreview's animations against libwebp, ffmpeg, ffprobe, ImageMagick and chromium")
