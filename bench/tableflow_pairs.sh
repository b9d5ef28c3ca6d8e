#!/usr/bin/env bash
# tableflow against the same work in Python with the same library
# (bench/tableflow_python.py): a 2-second 640 x 360 clip at 30 frames a
# second (ImageMagick's plasma turning and drifting, made here by ffmpeg)
# to a table with DIS's FAST preset, both pinned to one core, run as
# interleaved pairs so that the machine's load falls on both alike. Prints
# Markdown rows (min and median wall time of each) and the clip's summary.
#   bench/tableflow_pairs.sh [BUILD_DIRECTORY [PAIRS]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
pairs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 900x600 -seed 3 plasma:fractal -depth 8 PNG24:"$work/picture.png"
ffmpeg -v error -y -nostdin -framerate 30 -loop 1 -i "$work/picture.png" \
  -vf "rotate=-0.3*PI/180*n:ow=640:oh=360,crop=640:360:1.5*n:0,format=yuv420p" -frames:v 60 \
  -c:v libx264 -threads 1 -crf 20 "$work/clip.mp4"
core=$(($(nproc) - 1))
seconds() {  # wall time of one run, pinned to one core
  local start end
  start=$(date +%s%N)
  taskset -c "$core" "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
: >"$work/c.txt"
: >"$work/p.txt"
for _ in $(seq "$pairs"); do
  seconds "$build/tableflow/tableflow" "$work/clip.mp4" "$work/c.tab" >>"$work/c.txt"
  seconds /usr/bin/python3 bench/tableflow_python.py "$work/clip.mp4" "$work/p.tab" >>"$work/p.txt"
done
stats() {  # min and median in seconds
  sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                        printf "%.3f s | %.3f s", v[1] / 1e6, m / 1e6 }'
}
echo "## tableflow against OpenCV from Python"
echo
echo "| run (2 s of 640 x 360 at 30 frames a second, DIS FAST, one core) | min | median |"
echo "|---|---|---|"
echo "| tableflow clip.mp4 out.tab | $(stats "$work/c.txt") |"
echo "| python3 bench/tableflow_python.py clip.mp4 out.tab (cv2) | $(stats "$work/p.txt") |"
echo
echo "$pairs interleaved pairs on core $core. The C++ run's summary:"
echo
"$build/tableflow/tableflow" "$work/clip.mp4" "$work/c.tab" | sed -n 's/^/    /; 3,$p'
cells=$(cmp -l "$work/c.tab" "$work/p.tab" | wc -l || true)
echo
echo "Bytes of the two tables that differ: $cells of 130560 (Python reads the frames through OpenCV's own FFmpeg backend and rounds with numpy)."
