#!/usr/bin/env bash
# Sets up, builds, and writes sample tables of every generator, of the
# mixer and of one tablegen effect, with a flow map, an animation and a
# live viewer page of each, into samples/ (or the folder given as the first
# argument).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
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
# A flow map, an animation and a live viewer page of every sample table.
for table in space space-back smoke hurricane mixed averaged whirl; do
  run "$bin/tablepreview/tablepreview" "$out/$table.tab" "$out/$table-flow.png" >/dev/null
  run "$bin/tablepreview/tablepreview" "$out/$table.tab" "$out/$table.gif" >/dev/null
  run "$bin/tablepreview/tablepreview" "$out/$table.tab" "$out/$table.html" >/dev/null
done
echo "Sample tables, their flow maps (*-flow.png), animations (*.gif) and viewers (*.html) are in $(cd "$out" && pwd)"
