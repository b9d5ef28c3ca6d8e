#!/usr/bin/env bash
# Makes the flow maps that the README shows, under docs/, from the sample
# tables: zoom 1, and one full-colour length for all so they compare.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/samples.sh build/docs-samples >/dev/null
mkdir -p docs
for table in space space-back smoke hurricane mixed averaged storm-mirrored storm-shifted storm-masked; do
  build/release/tablepreview/tablepreview -z1 -n24 -a16 "build/docs-samples/$table.tab" "docs/$table-flow.png" >/dev/null
done
# The shipped effects of tablegen, at one full-colour length that suits them.
for effect in zoom rotation drift whirl wave tunnel; do
  build/release/tablegen/tablegen -f "effects/$effect.eff" "build/docs-samples/$effect.tab" >/dev/null
  build/release/tablepreview/tablepreview -z1 -n6 -a16 "build/docs-samples/$effect.tab" "docs/effect-$effect-flow.png" >/dev/null
done
echo "Effect flow maps written to docs/"
# One late frame of two animations: the smoke rises, the storm turns.
for table in smoke hurricane; do
  build/release/tablepreview/tablepreview -z1 -f50 "build/docs-samples/$table.tab" "build/docs-samples/$table-frames.gif" >/dev/null
  convert "build/docs-samples/$table-frames.gif[49]" "docs/$table-frame.png"
done
echo "Animation frames written to docs/"
