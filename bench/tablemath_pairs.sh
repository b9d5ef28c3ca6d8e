#!/usr/bin/env bash
# tablemath near the floor: each operation's whole run against the floor
# (bench/floor.cpp, a C program that reads a table and writes it), as
# interleaved pairs with the least and the median (bench/pairs.sh), beside
# the targets: then (of two tables and of three), mirror and shift within
# 1.3 times the floor's wall time, invert, blend and mask (hard and soft)
# within 2.0. The paragraph under the table is bench/tablemath_pairs.md, its
# figures quoted from the table.
#   bench/tablemath_pairs.sh          (after building the release preset)
set -euo pipefail
. "$(dirname "$0")/pairs.sh"
math=$BENCH_BIN/tablemath/tablemath
"$BENCH_BIN/tableconvert/tableconvert" storm.tab storm.flo >/dev/null

echo "## tablemath near the floor"
echo
pairs_header --instructions
floor_pair --instructions "near the floor: then storm identity" "$math -o out.tab then storm.tab identity"
floor_pair --instructions "near the floor: then storm smoke" "$math -o out.tab then storm.tab smoke.tab"
floor_pair --instructions "near the floor: then storm smoke space" "$math -o out.tab then storm.tab smoke.tab space.tab"
floor_pair --instructions "near the floor: mirror xy storm" "$math mirror xy storm.tab out.tab"
floor_pair --instructions "near the floor: shift 100 40 storm" "$math shift 100 40 storm.tab out.tab"
floor_pair --instructions "near the floor: invert storm" "$math invert storm.tab out.tab"
floor_pair --instructions "near the floor: invert space" "$math invert space.tab out.tab"
floor_pair --instructions "near the floor: blend 50 storm smoke" "$math blend 50 storm.tab smoke.tab out.tab"
floor_pair --instructions "near the floor: mask disc storm smoke" "$math mask disc.png storm.tab smoke.tab out.tab"
floor_pair --instructions "near the floor: mask -s 1 disc storm smoke" "$math -s 1 mask disc.png storm.tab smoke.tab out.tab"
floor_pair --instructions "near the floor: scale -1.5 storm" "$math scale -1.5 storm.tab out.tab"
floor_pair --instructions "near the floor: period storm" "$math period storm.tab"
floor_pair --instructions "near the floor: scale 0.5 of a flow" "$math scale 0.5 storm.flo out.tab"
