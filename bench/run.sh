#!/usr/bin/env bash
# Measures the suite and prints BENCHMARKS.md:  bench/run.sh > BENCHMARKS.md
#
# Every figure is a pair measured together (bench/pairs.py): a program's
# whole run against the floor (bench/floor.cpp, a C program that only reads
# a table and writes it) or against a named peer, the two run in turn, A B
# A B ..., so that the machine's load hits both alike, each couple giving a
# ratio; the least and the median of the couples, instructions by callgrind
# (exact whatever the load) and peak memory beside them. Then every
# bench/*_pairs.sh that other parts of the suite keep (see bench/pairs.sh for
# how to write one) adds its own table and paragraph.
#
# The report's prose is bench/report.md.in, with every figure it quotes
# taken from the tables measured here (bench/report.py); the test
# benchmarks_prose_matches_its_tables fails when BENCHMARKS.md's prose and
# tables part ways. To change the prose without measuring again:
#     bench/report.py refresh bench/report.md.in BENCHMARKS.md
#
# The environment: BENCH_RUNS (timed couples per pair, default 20),
# BENCH_CPUS (the processors the pairs run on; two unless set, as the
# workplace's machines have; empty for any).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j4 >/dev/null

report=$root/build/bench-report
rm -rf "$root/build/bench-work" "$report"
mkdir -p "$report/tables" "$report/scripts"
tables=$report/tables
unset BENCH_WORK
. bench/pairs.sh
bin=$BENCH_BIN
effects=$root/effects
load_at_start=$(cut -d' ' -f1 /proc/loadavg)
started=$(date -u '+%Y-%m-%d %H:%M UTC')

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
say() { echo "bench: $*" >&2; }

# Every program's whole run against the floor.
say "whole runs against the floor"
programs=(
  "spacegen" "$bin/spacegen/spacegen out.tab"
  "smokegen" "$bin/smokegen/smokegen out.tab"
  "hurricanegen" "$bin/hurricanegen/hurricanegen out.tab"
  "tablemix mixing" "$bin/tablemix/tablemix -t60 -l10:20 space.tab smoke.tab out.tab"
  "tablemix averaging" "$bin/tablemix/tablemix -a space.tab smoke.tab out.tab"
  "tablepreview GIF" "$bin/tablepreview/tablepreview space.tab out.gif"
  "tablepreview grey GIF of a picture" "$bin/tablepreview/tablepreview -iphoto.png space.tab out.gif"
  "tablepreview colour GIF of a picture" "$bin/tablepreview/tablepreview -c -iphoto.png space.tab out.gif"
  "tablepreview colour GIF of a JPEG" "$bin/tablepreview/tablepreview -c -iphoto.jpg space.tab out.gif"
  "tablepreview flow map" "$bin/tablepreview/tablepreview space.tab out.png"
  "tablepreview still picture" "$bin/tablepreview/tablepreview -s space.tab out.png"
  "tablepreview colour still picture" "$bin/tablepreview/tablepreview -s -c -iphoto.png space.tab out.png"
  "tablepreview viewer page" "$bin/tablepreview/tablepreview space.tab out.html"
  "tablegen whirl" "$bin/tablegen/tablegen -f $effects/whirl.eff out.tab"
  "tablegen turn and zoom" "$bin/tablegen/tablegen -f turn-zoom.eff out.tab"
  "tablegen, 1000 statements in a chain" "$bin/tablegen/tablegen -f chain-1000.eff out.tab"
  "tableconvert tab to npy" "$bin/tableconvert/tableconvert storm.tab out.npy"
  "tableconvert npy field to tab" "$bin/tableconvert/tableconvert field.npy out.tab"
  "tableconvert tab to flo" "$bin/tableconvert/tableconvert storm.tab out.flo"
  "tableconvert tab to ST map" "$bin/tableconvert/tableconvert storm.tab out.png"
  "tableconvert ST map to tab" "$bin/tableconvert/tableconvert map.png out.tab"
  "tableconvert tab to displacement map" "$bin/tableconvert/tableconvert -d 320 storm.tab out.png"
  "tableconvert displacement map to tab" "$bin/tableconvert/tableconvert -d 320 displace.png out.tab"
  "tablemath then storm identity (reading and writing)" "$bin/tablemath/tablemath -o out.tab then storm.tab identity"
  "tablemath then storm smoke storm" "$bin/tablemath/tablemath -o out.tab then storm.tab smoke.tab storm.tab"
  "tablemath repeat 10000 storm" "$bin/tablemath/tablemath repeat 10000 storm.tab out.tab"
  "tablemath invert storm" "$bin/tablemath/tablemath invert storm.tab out.tab"
  "tablemath invert, every cell naming one cell" "$bin/tablemath/tablemath invert one-cell.tab out.tab"
  "tablemath mirror xy storm" "$bin/tablemath/tablemath mirror xy storm.tab out.tab"
  "tablemath shift 100 40 storm" "$bin/tablemath/tablemath shift 100 40 storm.tab out.tab"
  "tablemath scale -1.5 storm" "$bin/tablemath/tablemath scale -1.5 storm.tab out.tab"
  "tablemath blend 30 storm smoke" "$bin/tablemath/tablemath blend 30 storm.tab smoke.tab out.tab"
  "tablemath mask disc storm smoke" "$bin/tablemath/tablemath mask disc.png storm.tab smoke.tab out.tab"
  "tablemath mask -s 1 disc storm smoke" "$bin/tablemath/tablemath -s 1 mask disc.png storm.tab smoke.tab out.tab"
  "tablemath compare storm storm (equal)" "$bin/tablemath/tablemath compare storm.tab storm.tab"
)
{
  pairs_header --instructions --memory
  for ((i = 0; i < ${#programs[@]}; i += 2)); do
    floor_pair --instructions --memory "${programs[i]}" "${programs[i + 1]}"
  done
} >"$tables/programs.md"

# then's memory with many tables: the names are short, so that 32763 of them
# (as many as the argument count holds) fit into one argument of the pair.
say "then with many tables"
cp storm.tab s
many() { local words=""; for ((k = 0; k < $1; k++)); do words+=" s"; done; echo "${words# }"; }
{
  pairs_header --memory
  floor_pair --memory "tablemath then, 10 tables" "$bin/tablemath/tablemath -o out.tab then $(many 10)"
  floor_pair --memory "tablemath then, 1000 tables" "$bin/tablemath/tablemath -o out.tab then $(many 1000)"
  # 32767 arguments with the program's name: -o, its output and then leave 32763.
  floor_pair --memory --runs 3 --warmup 0 "tablemath then, as many tables as the arguments hold" \
    "$bin/tablemath/tablemath -o out.tab then $(many 32763)"
} >"$tables/then_memory.md"

# Peers: numpy writing the same .npy from a table; the grey GIF for the colour one.
say "against peers"
{
  pairs_header --instructions
  pair --instructions "tableconvert tab to npy" "$bin/tableconvert/tableconvert storm.tab out.npy" \
    "numpy" "/usr/bin/python3 -c \"import numpy; numpy.save('numpy.npy', numpy.fromfile('storm.tab', '<u2').reshape(204, 320))\""
  # The colour GIF's price, against the grey GIF of the same picture.
  pair --instructions "tablepreview colour GIF, against grey" "$bin/tablepreview/tablepreview -c -iphoto.png space.tab out.gif" \
    "the grey GIF" "$bin/tablepreview/tablepreview -iphoto.png space.tab grey.gif"
} >"$tables/peers.md"

# Where the colour GIF's instructions go: libimagequant's palette and
# remapping, and the GIF encoder where it is giflib's.
say "libraries' shares"
colour_gif="$bin/tablepreview/tablepreview -c -iphoto.png space.tab out.gif"
{
  "$root/bench/callgrind_share.py" --header
  "$root/bench/callgrind_share.py" "tablepreview colour GIF of a picture" libimagequant "$colour_gif"
  if ldd "$bin/tablepreview/tablepreview" | grep libgif >/dev/null; then
    "$root/bench/callgrind_share.py" "tablepreview colour GIF of a picture, the encoder" libgif "$colour_gif"
  fi
} >"$tables/shares.md"

# tablegen's target: under 3 x hurricanegen's instructions plus what the
# statements cost alone when evaluated for every cell.
say "tablegen"
statements=$(($(instructions "$bin/bench/bench_statement_cost" "$effects/whirl.eff" 65280) -
  $(instructions "$bin/bench/bench_statement_cost" "$effects/whirl.eff" 0)))
storm=$(instructions "$bin/hurricanegen/hurricanegen" out.tab)
whirl=$(instructions "$bin/tablegen/tablegen" -f "$effects/whirl.eff" out.tab)
target=$((3 * storm + statements))
{
  echo "| run | instructions | hurricanegen | the statements in every cell | target | x target |"
  echo "|---|---:|---:|---:|---:|---:|"
  echo "| tablegen whirl against its target | $whirl | $storm | $statements | $target |" \
    "$(/usr/bin/python3 -c "print('%.2f' % ($whirl / $target))") |"
} >"$tables/tablegen_target.md"

# Compiling statements that read nothing of the cell, a chain of names
# (bench_statement_cost --chain): one parser checks them all and is given
# only the names each text can read, so the cost grows with their number
# alone.
{
  echo "| statements in a chain | instructions | x the tenth as many |"
  echo "|---|---:|---:|"
  previous=""
  for count in 10 100 1000; do
    ins=$(instructions "$bin/bench/bench_statement_cost" --chain "$count" 65280)
    ratio=-
    [ -n "$previous" ] && ratio=$(/usr/bin/python3 -c "print('%.2f' % ($ins / $previous))")
    echo "| $count statements | $ins | $ratio |"
    previous=$ins
  done
} >"$tables/statement_chain.md"

# tablegen's whole runs on such chains (chain-1000.eff of the inputs, and
# its shorter likes): the statements checked, run once for the table, and
# the table computed and written.
for count in 10 100; do
  /usr/bin/python3 -c "import sys; n = int(sys.argv[1]); print('v0 = 1.0001')
[print(f'v{i} = v{i - 1} * 1.000001 + 0.5') for i in range(1, n)]
print(f'zoom = 1 + v{n - 1} / 1e9')" "$count" >"chain-$count.eff"
done
{
  echo "| tablegen on a chain | instructions | x the tenth as many |"
  echo "|---|---:|---:|"
  previous=""
  for count in 10 100 1000; do
    ins=$(instructions "$bin/tablegen/tablegen" -f "chain-$count.eff" out.tab)
    ratio=-
    [ -n "$previous" ] && ratio=$(/usr/bin/python3 -c "print('%.2f' % ($ins / $previous))")
    echo "| tablegen, chain of $count statements | $ins | $ratio |"
    previous=$ins
  done
} >"$tables/tablegen_chains.md"

# What reusing work saves: a whole table in memory, the statements that read
# nothing of the cell run once and the rotation's sine and cosine kept,
# against every statement in every cell (the same bytes either way).
{
  pairs_header --instructions
  for effect in turn-zoom.eff whirl.eff tunnel.eff; do
    file=$effect
    [ -e "$file" ] || file=$effects/$effect
    pair --instructions "$effect in memory, work reused" "$bin/bench/bench_effect_table $file reuse" \
      "every cell" "$bin/bench/bench_effect_table $file every_cell"
  done
} >"$tables/effect_reuse.md"

# tablemath's work alone, in memory, beyond reading and writing the tables.
say "tablemath in memory"
"$bin/bench/bench_tablemath_work" storm.tab smoke.tab space.tab >"$tables/tablemath_work.md"

# The PNG settings of the pictures that are looked at (a flow map and a
# colour still picture at zoom 2) and of tableconvert's maps, at each level
# and filter choice.
say "PNG settings"
"$bin/tablepreview/tablepreview" space.tab flow.png >/dev/null
"$bin/tablepreview/tablepreview" -s -c -iphoto.png space.tab still.png >/dev/null
"$bin/bench/bench_png_settings" flow.png >"$tables/png_flow_map.md"
"$bin/bench/bench_png_settings" still.png >"$tables/png_still_picture.md"
"$bin/bench/bench_png_settings" map.png >"$tables/png_st_map.md"
"$bin/bench/bench_png_settings" displace.png >"$tables/png_displacement_map.md"

# The pages in headless chromium (an edit typed to its first frame, the main
# thread while a slow effect computes, one frame step, the pages' sizes) are
# bench/page_pairs.sh's, run with every other part's pairs below.

# Every other part's pairs.
for script in "$root"/bench/*_pairs.sh; do
  [ -e "$script" ] || continue
  name=$(basename "$script")
  say "$name"
  if ! (cd "$BENCH_WORK" && bash "$script") >"$report/scripts/$name.out"; then
    say "$name failed"
    printf '## %s\n\n%s failed; its figures are missing from this run.\n' "$name" "$name" >"$report/scripts/$name.out"
  fi
done

cpu_count() { /usr/bin/python3 -c "import sys; from pairs import parse_cpus; c = parse_cpus(sys.argv[1]); print(len(c) if c else 'any')" "$1"; }
{
  echo "| what | value |"
  echo "|---|---|"
  echo "| measured | $started |"
  echo "| processor | $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1) |"
  echo "| processors on the machine | $(nproc) |"
  echo "| processors the pairs ran on | $(PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=$root/bench cpu_count "$BENCH_CPUS") |"
  echo "| their numbers | ${BENCH_CPUS:-any} |"
  echo "| timed couples per pair | $BENCH_RUNS |"
  echo "| load average at the start | $load_at_start |"
  echo "| load average at the end | $(cut -d' ' -f1 /proc/loadavg) |"
  echo "| compiler | $(g++ --version | head -n 1) |"
} >"$tables/machine.md"

/usr/bin/python3 "$root/bench/report.py" assemble "$root/bench/report.md.in" "$tables" "$report/scripts"
