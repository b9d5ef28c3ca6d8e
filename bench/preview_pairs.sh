#!/usr/bin/env bash
# tablepreview's animations against their peers, measured as interleaved
# pairs in one run: each round runs tablepreview and then the peer on the
# same frames (the peer fed them raw, as ffmpeg and ImageMagick take them),
# and the rows give the minimum and the median wall time of each and the
# ratio of the medians (tablepreview / peer; the target in the last column).
# Prints Markdown rows and a paragraph, for BENCHMARKS.md.
#   bench/preview_pairs.sh [BUILD_FOLDER]     (default build/release; RUNS=5)
# The GIF: zoom 1 and 2, 8, 64 and 256 frames, grey and colour, on all cores
# and on one (taskset -c 0, the peer too), against ffmpeg (palettegen and
# paletteuse for colour) and ImageMagick, with the files' sizes: ours,
# ffmpeg's, and what gifsicle -O3 makes of ours. Then the same against
# ffmpeg on one core at zoom 1, 2 and 4 for other kinds of picture:
# ImageMagick's plasma:fractal turned and zoomed, a gradient, and the
# burning wave form (no start picture). The full-colour kinds: a 64-frame
# lossless WebP and the same frames as WebM at zoom 2, against ffmpeg making
# the same file. PNG frames: the cost per frame of a folder of 64 against
# one still picture.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
runs=${RUNS:-5}
preview=$build/tablepreview/tablepreview
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/spacegen/spacegen" space.tab >/dev/null
# A photo-like colour picture of 640 x 408 pixels (ImageMagick's plasma),
# the benchmark's start picture.
convert -size 640x408 -seed 3 plasma:red-blue -depth 8 PNG24:photo.png
convert -size 320x204 -seed 5 plasma:fractal -depth 8 PNG24:plasma.png
convert -size 320x204 gradient:'#10205a-#f0a060' -depth 8 PNG24:gradient.png
"$build/tablegen/tablegen" -e 'rot = 0.04; zoom = 1.01' turn.tab >/dev/null

/usr/bin/python3 - "$preview" "$runs" <<'PYTHON'
import os
import statistics
import subprocess
import sys
import time

preview, runs = sys.argv[1], int(sys.argv[2])


def wall(words):
    start = time.perf_counter()
    subprocess.run(words, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def pair(ours, peer, rounds=runs):
    """Interleaved: ours, peer, ours, peer, ... after one warm-up each."""
    wall(ours), wall(peer)
    a, b = [], []
    for _ in range(rounds):
        a.append(wall(ours))
        b.append(wall(peer))
    return min(a), statistics.median(a), min(b), statistics.median(b)


def sizes_of(ours, peer):
    """ours, the peer's and gifsicle -O3's of ours, and ours over gifsicle's."""
    subprocess.run(["gifsicle", "--no-warnings", "-O3", ours, "-o", "optimised.gif"], check=True)
    mine, theirs, best = (os.path.getsize(name) for name in (ours, peer, "optimised.gif"))
    return f" {mine} | {theirs} | {best} | {mine / best:.4f} |"


def row(what, peer_name, times, target, sizes=" | | | |"):
    a_min, a_med, b_min, b_med = times
    ratio = a_med / b_med
    print(f"| {what} | {peer_name} | {a_min * 1000:.0f} | {a_med * 1000:.0f} | {b_min * 1000:.0f} | {b_med * 1000:.0f} "
          f"| {ratio:.3f} | {target} |{sizes}", flush=True)
    return ratio


def raw(frames, zoom, colour, name, start=("-iphoto.png", "space.tab")):
    subprocess.run(["rm", "-rf", "frames"], check=True)
    subprocess.run([preview, f"-f{frames}", f"-z{zoom}", *(["-c"] if colour else []), *start, "frames/"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", "frames/frame-%04d.png", "-f", "rawvideo", "-pix_fmt",
                    "rgb24" if colour else "gray", name], check=True)


print("## tablepreview's animations")
print()
print("| run | peer | ours min ms | ours median ms | peer min ms | peer median ms | ours / peer | target "
      "| ours bytes | peer bytes | gifsicle -O3 of ours, bytes | ours / gifsicle |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
worst = {"ffmpeg": 0, "ImageMagick": 0, "gifsicle": 0}
for zoom in (1, 2):
    size = f"{320 * zoom}x{204 * zoom}"
    for frames in (8, 64, 256):
        for colour in (False, True):
            raw(frames, zoom, colour, "frames.raw")
            ours = [preview, f"-f{frames}", f"-z{zoom}", *(["-c"] if colour else []), "-iphoto.png", "space.tab",
                    "ours.gif"]
            fmt, kind = ("rgb24", "rgb") if colour else ("gray", "gray")
            ffmpeg = ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", fmt, "-s", size, "-r", "25", "-i",
                      "frames.raw"]
            if colour:
                ffmpeg += ["-filter_complex", "[0]split[a][b];[a]palettegen[p];[b][p]paletteuse"]
            ffmpeg += ["peer.gif"]
            magick = ["convert", "-size", size, "-depth", "8", f"{kind}:frames.raw", "-delay", "4", "peer.gif"]
            for cores, prefix in (("all cores", []), ("one core", ["taskset", "-c", "0"])):
                what = f"GIF, zoom {zoom}, {frames} frames, {'colour' if colour else 'grey'}, {cores}"
                times = pair(prefix + ours, prefix + ffmpeg)
                sizes = sizes_of("ours.gif", "peer.gif")
                worst["gifsicle"] = max(worst["gifsicle"], float(sizes.split("|")[-2]))
                worst["ffmpeg"] = max(worst["ffmpeg"], row(what, "ffmpeg", times, "1/4", sizes))
                # ImageMagick takes seconds to minutes: fewer rounds.
                times = pair(prefix + ours, prefix + magick, rounds=max(1, runs // 2))
                worst["ImageMagick"] = max(worst["ImageMagick"], row(what, "ImageMagick", times, "1/10", " | | | |"))

# Other kinds of picture, against ffmpeg on one core: noise (a plasma),
# a gradient and the burning wave form, at every zoom.
kinds = {"plasma:fractal": ("-iplasma.png", "turn.tab"), "gradient": ("-igradient.png", "space.tab"),
         "the wave form": ("space.tab",)}
for kind, start in kinds.items():
    for zoom in (1, 2, 4):
        for frames in (64, 256):
            size = f"{320 * zoom}x{204 * zoom}"
            raw(frames, zoom, False, "frames.raw", start)
            ours = ["taskset", "-c", "0", preview, f"-f{frames}", f"-z{zoom}", *start, "ours.gif"]
            ffmpeg = ["taskset", "-c", "0", "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", size,
                      "-r", "25", "-i", "frames.raw", "peer.gif"]
            what = f"GIF of {kind}, zoom {zoom}, {frames} frames, grey, one core"
            times = pair(ours, ffmpeg, rounds=max(1, runs // 2))
            sizes = sizes_of("ours.gif", "peer.gif")
            worst["gifsicle"] = max(worst["gifsicle"], float(sizes.split("|")[-2]))
            worst["ffmpeg"] = max(worst["ffmpeg"], row(what, "ffmpeg", times, "1/4", sizes))

raw(64, 2, True, "colour.raw")
ffmpeg_raw = ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "640x408", "-r", "25", "-i",
              "colour.raw"]
ours = [preview, "-f64", "-z2", "-c", "-iphoto.png", "space.tab"]
full = {}
full["WebP"] = row("lossless WebP, zoom 2, 64 frames, colour", "ffmpeg (libwebp_anim, -lossless 1)",
                   pair(ours + ["ours.webp"], ffmpeg_raw + ["-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0",
                                                            "peer.webp"], rounds=max(1, runs // 2)), "1/3")
full["WebM"] = row("WebM (VP9 4:2:0, constant quality 24), zoom 2, 64 frames", "ffmpeg (libvpx-vp9, -crf 24 -b:v 0)",
                   pair(ours + ["ours.webm"], ffmpeg_raw + ["-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0",
                                                            "peer.webm"], rounds=max(1, runs // 2)), "1/3")
full["lossless WebM"] = row("WebM lossless (-l, VP9 in RGB), zoom 2, 64 frames",
                            "ffmpeg (libvpx-vp9, -lossless 1, gbrp)",
                            pair(ours + ["-l", "ours.webm"],
                                 ffmpeg_raw + ["-c:v", "libvpx-vp9", "-lossless", "1", "-pix_fmt", "gbrp", "peer.webm"],
                                 rounds=max(1, runs // 2)), "1/3")
times = pair(ours + ["frames/"], ours + ["-s", "-f1", "still.png"])
a_min, a_med, b_min, b_med = times
per_frame = (a_min / 64, a_med / 64, b_min, b_med)
full["PNG frames"] = row("PNG frames, zoom 2, 64 frames: per frame", "one still picture (-s -f1)", per_frame, "1")
sizes = {name: os.path.getsize(name) for name in ("ours.webp", "peer.webp", "ours.webm", "peer.webm")}
# The GIF parses sixteen frames at once where the processor has AVX-512
# (tablepreview asks it at run time): which of its two ways these rows ran.
with open("/proc/cpuinfo") as cpuinfo:
    flags = next((line.split(":", 1)[1].split() for line in cpuinfo if line.startswith("flags")), [])
wide = "avx512f" in flags
print()
print(f"Worst GIF ratio to ffmpeg {worst['ffmpeg']:.3f} (target at most 0.25), to ImageMagick "
      f"{worst['ImageMagick']:.3f} (target at most 0.1); the largest GIF against what gifsicle -O3 makes of it "
      f"{worst['gifsicle']:.4f} (target at most 1.01). Full colour: WebP {full['WebP']:.3f}, WebM {full['WebM']:.3f}, "
      f"lossless WebM {full['lossless WebM']:.3f} of ffmpeg's time (target at most 0.333); a PNG frame of a folder "
      f"costs {full['PNG frames']:.3f} of one still (target at most 1). Files: our WebP {sizes['ours.webp']} bytes "
      f"against ffmpeg's {sizes['peer.webp']}; the lossless WebM {sizes['ours.webm']} against {sizes['peer.webm']}. "
      f"The GIF {'in AVX-512 lanes' if wide else 'without AVX-512 (this processor has none)'}. "
      f"{os.cpu_count()} cores; medians of {runs} rounds ({max(1, runs // 2)} for ImageMagick and the full-colour "
      "kinds), each round one run of each, tablepreview first.")
PYTHON
