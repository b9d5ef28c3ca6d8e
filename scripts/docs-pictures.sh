#!/usr/bin/env bash
# Makes the pictures that the README shows, under docs/, from the sample
# tables: flow maps at zoom 1 at their default full colour (the offset that
# 95 % of the cells do not exceed), late frames of two animations, and a
# colour start picture with a still picture of it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/samples.sh build/docs-samples >/dev/null
mkdir -p docs
preview=build/release/tablepreview/tablepreview
# The smoke's cells that name cell 0 are 7 % of its cells and the backward
# flight's new stars 20 %: past the default's 5 %, so -n gives their bulk.
# tablemath's storms at about the storm's own default (17.12 cells), to
# compare with it; the kaleidoscopes' folds are long jumps, so -n17 too.
for sample in space space-back:-n26 smoke:-n16 hurricane mixed averaged storm-mirrored:-n17 storm-shifted:-n17 \
              storm-masked:-n17 kaleidoscope-2:-n17 kaleidoscope-4:-n17; do
  table=${sample%%:*}
  length=$([ "$sample" = "$table" ] || echo "${sample#*:}")
  "$preview" -z1 -a16 $length "build/docs-samples/$table.tab" "docs/$table-flow.png" | grep '^Full colour at'
done
# The shipped effects of tablegen.
for effect in zoom rotation drift whirl wave tunnel; do
  build/release/tablegen/tablegen -f "effects/$effect.eff" "build/docs-samples/$effect.tab" >/dev/null
  "$preview" -z1 -a16 "build/docs-samples/$effect.tab" "docs/effect-$effect-flow.png" | grep '^Full colour at'
done
# The motion of the samples' clip, and frame 24 of its first frame under it.
"$preview" -z1 -a16 build/docs-samples/footage.tab docs/footage-flow.png | grep '^Full colour at'
convert build/docs-samples/footage-first.png -resize 320x204^ -gravity center -extent 320x204 \
  -define png:exclude-chunks=date,time PNG24:docs/footage-first.png
"$preview" -z1 -s -f24 -c -ibuild/docs-samples/footage-first.png build/docs-samples/footage.tab \
  docs/footage-frame.png >/dev/null
echo "Flow maps written to docs/"
# One late frame of two animations: the smoke rises, the storm turns.
for table in smoke hurricane; do
  "$preview" -z1 -s -f50 "build/docs-samples/$table.tab" "docs/$table-frame.png" >/dev/null
done
# A colour picture (ImageMagick's plasma, the same for every run) and the
# whirl effect's frame 24 of it, in its colours.
convert -size 320x204 -seed 11 plasma:gold-navy -depth 8 -define png:exclude-chunks=date,time PNG24:docs/colour-start.png
"$preview" -z1 -s -f24 -c -idocs/colour-start.png build/docs-samples/whirl.tab docs/whirl-colour-frame.png >/dev/null
# A landscape drawn by ImageMagick (a sky of gradients, a sun at the top
# left, hills at the bottom) whirled in its own colours: a lossless WebP.
convert -size 320x204 gradient:'#1d3b8a'-'#f3b27a' \( -size 320x204 xc:none -fill '#fff6c8' -draw "circle 90,60 90,82" \
  -blur 0x3 \) -composite \( -size 320x204 xc:none -fill '#2f5d3a' \
  -draw "polygon 0,204 0,150 60,128 130,150 200,120 260,140 320,125 320,204" -fill '#3f7a47' \
  -draw "polygon 0,204 0,175 90,160 170,178 250,158 320,170 320,204" \) -composite -depth 8 \
  -define png:exclude-chunks=date,time PNG24:docs/landscape.png
"$preview" -z1 -f32 -c -idocs/landscape.png build/docs-samples/whirl.tab docs/whirl-landscape.webp >/dev/null
# The two kaleidoscopes' frame 24 of it.
for table in kaleidoscope-2 kaleidoscope-4; do
  "$preview" -z1 -s -f24 -c -idocs/colour-start.png "build/docs-samples/$table.tab" "docs/$table-colour.png" >/dev/null
done
echo "Animation frames and still pictures written to docs/"
# The effect page of the whirl in headless chromium, about 60 frames after
# its table is made (the page computes it in a worker when it opens, so the
# shot waits for that, through the page checks' own driver).
steps=build/docs-samples/studio-shot.json
cat >"$steps" <<STEPS
[{"size": [1330, 600]},
 {"open": "file://$PWD/build/docs-samples/whirl-effect.html"},
 {"eval": "started.then(() => new Promise(done => setTimeout(done, 2400)))"},
 {"shot": "$PWD/docs/studio-page.png"}]
STEPS
node tests/page_driver.js "$(command -v chromium)" "$steps" >/dev/null
echo "The effect page's screenshot written to docs/studio-page.png"
