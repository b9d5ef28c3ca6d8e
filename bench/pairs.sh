# The shared part of every benchmark script: the build, the sample inputs
# and the pair measurer. bench/run.sh and every bench/NAME_pairs.sh start with
#
#     . "$(dirname "$0")/pairs.sh"
#
# and then have (all exported, so that the scripts run.sh starts inherit them):
#
#   BENCH_BIN      the optimised build (build/release unless set): $BENCH_BIN/NAME/NAME
#   BENCH_WORK     a folder of sample inputs, made once per run and the current
#                  folder after sourcing: space.tab smoke.tab storm.tab (the three
#                  generators' defaults), one-cell.tab (every cell names cell
#                  160,102), photo.png and photo.jpg (640 x 408, colour),
#                  disc.png (a white disc on black, 320 x 204), field.npy,
#                  map.png, displace.png (storm.tab by tableconvert),
#                  turn-zoom.eff (two statements that read nothing of the cell)
#                  and chain-1000.eff (1000 such statements, each reading the
#                  name the one before assigned)
#   BENCH_FLOOR    the floor's command, reading storm.tab and writing a table
#   BENCH_CPUS     the processors every pair runs on: two of them unless set
#                  (the workplace's machines have two cores; set it empty for any)
#   BENCH_ONE_CPU  the first of them, for figures on one core
#   BENCH_RUNS     timed couples per pair (default 20)
#   pairs_header [--instructions] [--memory]                the table's first two lines
#   pair [options] NAME 'COMMAND' PEER 'PEER COMMAND'       one row (options: bench/pairs.py)
#   floor_pair [options] NAME 'COMMAND'                     one row against the floor
#
# A NAME_pairs.sh prints Markdown: a line "## Title", its table (pairs_header,
# then one pair per row) and a paragraph on what the rows show. bench/run.sh
# runs every one it finds and puts what it printed into BENCHMARKS.md as it is.
# A paragraph that quotes a figure of the table should not print the number
# itself: put the paragraph into bench/NAME_pairs.md with the figure as
# {{run name | column}} (see bench/report.py); run.sh writes it in below the
# table, and the test benchmarks_prose_matches_its_tables holds it to the table.
#
# Alone, a NAME_pairs.sh makes the inputs in build/bench-work and measures the
# programs of build/release, which must have been built:
#     cmake --preset release && cmake --build --preset release && bench/NAME_pairs.sh

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BENCH_BIN=${BENCH_BIN:-$bench_root/build/release}
export BENCH_RUNS=${BENCH_RUNS:-20}
if [ -z "${BENCH_CPUS+set}" ]; then
  BENCH_CPUS=$(/usr/bin/python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
fi
export BENCH_CPUS
export BENCH_ONE_CPU=${BENCH_CPUS%%[,-]*}

pairs_header() { /usr/bin/python3 "$bench_root/bench/pairs.py" --header "$@"; }
pair() { /usr/bin/python3 "$bench_root/bench/pairs.py" "$@"; }
floor_pair() {
  local options=()
  while [ "$#" -gt 2 ]; do options+=("$1"); shift; done
  pair "${options[@]}" "$1" "$2" floor "$BENCH_FLOOR"
}

# The sample inputs, made with the programs themselves and ImageMagick.
make_bench_inputs() {
  local bin=$BENCH_BIN convert=/usr/bin/convert
  "$bin/spacegen/spacegen" space.tab >/dev/null
  "$bin/smokegen/smokegen" smoke.tab >/dev/null
  "$bin/hurricanegen/hurricanegen" storm.tab >/dev/null
  /usr/bin/python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<H", 102 * 320 + 160) * 65280)' >one-cell.tab
  "$bin/tableconvert/tableconvert" -k field storm.tab field.npy >/dev/null
  "$bin/tableconvert/tableconvert" storm.tab map.png >/dev/null
  "$bin/tableconvert/tableconvert" -d 320 storm.tab displace.png >/dev/null
  "$convert" -size 320x204 xc:black -fill white -draw "circle 106,111 106,181" -depth 8 -colorspace Gray disc.png
  "$convert" -size 640x408 -seed 3 plasma:red-blue -depth 8 PNG24:photo.png
  "$convert" photo.png -quality 90 photo.jpg
  printf 'rot = 0.05\nzoom = 1.03\n' >turn-zoom.eff
  /usr/bin/python3 -c 'print("v0 = 1.0001"); [print(f"v{i} = v{i - 1} * 1.000001 + 0.5") for i in range(1, 1000)]
print("zoom = 1 + v999 / 1e9")' >chain-1000.eff
}

if [ -z "${BENCH_WORK:-}" ]; then
  if [ ! -x "$BENCH_BIN/bench/bench_floor" ]; then
    echo "pairs.sh: no build in $BENCH_BIN: cmake --preset release && cmake --build --preset release" >&2
    exit 1
  fi
  export BENCH_WORK=$bench_root/build/bench-work
  mkdir -p "$BENCH_WORK"
  (cd "$BENCH_WORK" && make_bench_inputs)
fi
export BENCH_FLOOR="$BENCH_BIN/bench/bench_floor storm.tab floor.tab"
cd "$BENCH_WORK"
