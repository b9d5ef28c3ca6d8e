#!/usr/bin/env bash
# Installs what building and the samples need (not the tests' tools),
# builds, and writes sample tables of every generator, of the mixer, of one
# tablegen effect, of each tablemath operation and of a clip's motion
# (tableflow), with a flow map, an animation and a live viewer page of
# each, and the effect page of the whirl (its statements to edit live),
# into samples/ (or the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --samples
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

out="${1:-samples}"
mkdir -p "$out"
bin=build/release
# Progress lines are meant for a terminal; in a log only the rest is kept.
run() { "$@" | tr '\r' '\n' | grep -v '^[A-Za-z]* line [0-9]* of 204\.\.\.$'; }
run "$bin/spacegen/spacegen" "$out/space.tab"
run "$bin/spacegen/spacegen" "$out/space-back.tab" 100 70 r
run "$bin/smokegen/smokegen" "$out/smoke.tab"
run "$bin/hurricanegen/hurricanegen" "$out/hurricane.tab"
run "$bin/tablemix/tablemix" -t60 -l10:20 "$out/space.tab" "$out/smoke.tab" "$out/mixed.tab"
run "$bin/tablemix/tablemix" -a -t70 "$out/mixed.tab" "$out/hurricane.tab" "$out/averaged.tab"
run "$bin/tablegen/tablegen" -f effects/whirl.eff "$out/whirl.tab"
# One of each tablemath operation, most of them on the storm. The mask is
# a disc around the storm's centre (106, 92) with its lower part cut off:
# the picture stands as the display shows it, so the storm keeps the upper
# part of the disc.
math=$bin/tablemath/tablemath
convert -size 320x204 xc:black -fill white -draw "circle 106,111 106,181" -fill black \
  -draw "rectangle 0,131 319,203" -depth 8 -colorspace Gray "$out/half-disc.png"
run "$math" -o "$out/smoky-storm.tab" then "$out/smoke.tab" "$out/hurricane.tab"
run "$math" repeat 8 "$out/hurricane.tab" "$out/storm-x8.tab"
run "$math" invert "$out/hurricane.tab" "$out/storm-undone.tab"
run "$math" mirror x "$out/hurricane.tab" "$out/storm-mirrored.tab"
run "$math" shift 100 40 "$out/hurricane.tab" "$out/storm-shifted.tab"
run "$math" scale -1 "$out/smoke.tab" "$out/smoke-falling.tab"
run "$math" blend 50 "$out/hurricane.tab" "$out/smoke.tab" "$out/storm-smoke-blend.tab"
run "$math" mask "$out/half-disc.png" "$out/hurricane.tab" identity "$out/storm-masked.tab"
run "$math" compare "$out/hurricane.tab" "$out/storm-mirrored.tab" || [ $? -eq 1 ]
run "$math" period "$out/hurricane.tab"
# Kaleidoscopes in one run each: the storm's frame, then a fold that keeps
# the left half (fold-x) or the lower left quarter (fold-xy) and mirrors it.
run "$math" -o "$out/kaleidoscope-2.tab" then "$out/hurricane.tab" fold-x
run "$math" -o "$out/kaleidoscope-4.tab" then "$out/hurricane.tab" fold-xy
# A flow map, an animation and a live viewer page of every sample table.
for table in space space-back smoke hurricane mixed averaged whirl smoky-storm storm-x8 storm-undone \
             storm-mirrored storm-shifted smoke-falling storm-smoke-blend storm-masked kaleidoscope-2 kaleidoscope-4; do
  run "$bin/tablepreview/tablepreview" "$out/$table.tab" "$out/$table-flow.png" >/dev/null
  run "$bin/tablepreview/tablepreview" "$out/$table.tab" "$out/$table.gif" >/dev/null
  run "$bin/tablepreview/tablepreview" "$out/$table.tab" "$out/$table.html" >/dev/null
done
# A show of two effects in one lossless WebP: the storm for 40 frames, then the smoke for 24.
run "$bin/tablepreview/tablepreview" -f40:24 "$out/hurricane.tab" "$out/smoke.tab" "$out/storm-then-smoke.webp" >/dev/null
# Footage: a clip made here from a picture of the samples' own (ImageMagick's
# plasma), turning 1.2 degrees counterclockwise a frame, and the table of
# its motion, with a flow map, an animation of the clip's first frame in
# its colours and a viewer.
convert -size 800x500 -seed 5 plasma:fractal -depth 8 PNG24:"$out/footage-picture.png"
ffmpeg -v error -y -nostdin -framerate 30 -loop 1 -i "$out/footage-picture.png" \
  -vf "rotate=-1.2*PI/180*n:ow=640:oh=360,format=yuv420p" -frames:v 48 -c:v libx264 -threads 1 -crf 18 \
  "$out/footage.mp4"
ffmpeg -v error -y -nostdin -i "$out/footage.mp4" -frames:v 1 "$out/footage-first.png"
run "$bin/tableflow/tableflow" "$out/footage.mp4" "$out/footage.tab"
run "$bin/tablepreview/tablepreview" -a16 "$out/footage.tab" "$out/footage-flow.png" >/dev/null
run "$bin/tablepreview/tablepreview" -f48 -c "-i$out/footage-first.png" "$out/footage.tab" "$out/footage.gif" >/dev/null
run "$bin/tablepreview/tablepreview" "$out/footage.tab" "$out/footage.html" >/dev/null
# The effect page: the whirl's statements, computed and run as they are edited.
run "$bin/tablegen/tablegen" -f effects/whirl.eff "$out/whirl-effect.html" >/dev/null
echo "Sample tables, their flow maps (*-flow.png), animations (*.gif, a sequence storm-then-smoke.webp) and viewers (*.html) are in $(cd "$out" && pwd)"
echo "The whirl's effect page, to edit its statements live: $(cd "$out" && pwd)/whirl-effect.html"
