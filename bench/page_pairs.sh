#!/usr/bin/env bash
# The pages' figures in headless chromium, driven through its debugging
# protocol (tests/page_driver.js), printed as Markdown rows:
#   - an edit typed key by key (the last digit of zoom = 1.03 changed) to the
#     first frame of its table, the 300 ms wait for a pause included, median
#     and worst of 100 edits, in rounds interleaved with tablegen making the
#     same table from the shell (the peer: the same C++ natively, process
#     start included);
#   - the longest stretch the page's main thread is busy while a six-second
#     effect computes, the animation playing;
#   - one frame step of the model, and the pages' sizes;
#   - each page from the start of its load to the first frame of its own
#     table (the page marks it), in fresh browsers;
#   - one frame step natively, in node and in chromium, grey, colour and
#     burning, against each other.
#   bench/page_pairs.sh [BUILD_FOLDER]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/release}
bin=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
driver=$root/tests/page_driver.js
probe=$root/tests/page_probe.js
browser=${CHROMIUM:-/usr/bin/chromium}

"$bin/tablegen/tablegen" -e 'rot = 0.05; zoom = 1.03' effect.html >/dev/null
url="file://$work/effect.html"
rounds=10 per_round=10
page_times=() tablegen_times=()
for round in $(seq "$rounds"); do
  # Ten edits in one page: End, Backspace and the other digit, then the
  # time the page measured from that last key to the first frame.
  {
    printf '[{"size": [1280, 800]}, {"open": "%s"}, {"inject": "%s"},' "$url" "$probe"
    printf '{"eval": "probe.idle().then(() => (ui.statements.focus(), 0))"}'
    for edit in $(seq "$per_round"); do
      digit=$(( edit % 2 == 1 ? 4 : 3 ))
      printf ', {"eval": "(state.lastEditMs = null, 0)"}, {"keys": ["End", "Backspace", "%s"]}' "$digit"
      printf ', {"eval": "probe.until(() => state.lastEditMs !== null).then(() => state.lastEditMs.toFixed(2))"}'
    done
    printf ']'
  } >steps.json
  while read -r line; do
    case $line in
      error:*) echo "page_pairs.sh: $line" >&2; exit 1 ;;
      0) ;;
      *) page_times+=("${line//\"/}") ;;
    esac
  done < <(node "$driver" "$browser" steps.json)
  for edit in $(seq "$per_round"); do
    digit=$(( edit % 2 == 1 ? 4 : 3 ))
    start=$(date +%s%N)
    "$bin/tablegen/tablegen" -e "rot = 0.05; zoom = 1.0$digit" t.tab >/dev/null
    tablegen_times+=("$(( ($(date +%s%N) - start) / 10000 ))e-2")
  done
done
stats() { printf '%s\n' "$@" | awk '{ printf "%.2f\n", $1 }' | sort -g |
          awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
read -r page_min page_median page_worst <<<"$(stats "${page_times[@]}")"
read -r gen_min gen_median gen_worst <<<"$(stats "${tablegen_times[@]}")"

# The slow effect: 1400 statements of pow, sin and cos, about six seconds.
{
  printf 't = 0.5\n'
  for _ in $(seq 1400); do printf 't = pow(sin(t*y+0.1)^2+cos(t),1.1)\n'; done
  printf 'dx = t\n'
} >slow.eff
# The steps are written by node, which quotes the text for the page's
# script and the script for the steps.
SLOW_URL=$url PROBE=$probe node -e '
  const text = require("fs").readFileSync("slow.eff", "utf8");
  const run = `{ text: ${JSON.stringify(text)}, edges: "wrap", rounding: "nearest", seed: "1" }`;
  process.stdout.write(JSON.stringify([{ size: [1280, 800] }, { open: process.env.SLOW_URL }, { inject: process.env.PROBE },
    { eval: `probe.idle().then(() => { setFields(${run}); window.begun = performance.now(); edited(0); return probe.until(() => tableWorker.busy()).then(() => 0); })` },
    { eval: "(probe.startMonitor(), probe.until(() => !tableWorker.busy(), 60000)).then(() => { const m = probe.stopMonitor(); const seconds = ((performance.now() - begun) / 1000).toFixed(1); return [m.longest.toFixed(1), m.frames, seconds].join(\" \"); })" },
    { eval: "(setPlaying(false), stepModel(500), (() => { const t = performance.now(); stepModel(500); return ((performance.now() - t) / 500).toFixed(3); })())" }]));
' >steps.json
mapfile -t slow < <(node "$driver" "$browser" steps.json)
read -r longest frames seconds <<<"${slow[1]//\"/}"
step=${slow[2]//\"/}

"$bin/tablepreview/tablepreview" "$(printf '%s' t.tab)" viewer.html >/dev/null

# One frame step natively (bench_engine_step), in node (bench/engine_step.js)
# and in chromium (the viewer page's own step, stepModel), for a grey and a
# colour start picture and the burning wave form, on a space table: three
# rounds, each running the three in turn, the least of each.
"$bin/spacegen/spacegen" space.tab >/dev/null
convert -size 640x408 -seed 3 plasma:red-blue -depth 8 PNG24:photo.png
"$bin/tablepreview/tablepreview" -iphoto.png space.tab step-grey.html >/dev/null
"$bin/tablepreview/tablepreview" -c -iphoto.png space.tab step-colour.html >/dev/null
"$bin/tablepreview/tablepreview" space.tab step-burning.html >/dev/null
least() { printf '%s\n' "$@" | sort -g | head -n 1; }
declare -A native_step node_step page_step
for mode in grey colour burning; do
  natives=() nodes=() pages=()
  for round in 1 2 3; do
    natives+=("$("$bin/bench/bench_engine_step" space.tab "$mode" 500 | cut -d' ' -f1)")
    nodes+=("$(node "$root/bench/engine_step.js" "$bin/engine/velumir_engine.js" space.tab "$mode" 500)")
    printf '[{"size": [1280, 800]}, {"open": "file://%s/step-%s.html"}, {"inject": "%s"}, {"eval": "probe.idle().then(() => { setPlaying(false); stepModel(2000); let least = Infinity; for (let run = 0; run < 7; ++run) { const start = performance.now(); stepModel(500); least = Math.min(least, (performance.now() - start) / 500); } return (least * 1000).toFixed(2); })"}]' \
      "$work" "$mode" "$probe" >step.json
    pages+=("$(node "$driver" "$browser" step.json | tail -n 1 | tr -d '"')")
  done
  native_step[$mode]=$(least "${natives[@]}")
  node_step[$mode]=$(least "${nodes[@]}")
  page_step[$mode]=$(least "${pages[@]}")
done
"$bin/hurricanegen/hurricanegen" -c0:0 worst.tab 300 100 >/dev/null
convert -size 320x204 xc: +noise Random -depth 8 noise.png
"$bin/tablepreview/tablepreview" -c -inoise.png worst.tab worst.html >/dev/null

# From the start of the load to the first frame of the page's own table,
# in a fresh browser each time: the effect page computes its table in a
# worker first, the viewer page has it.
loads=10
first_frame() {
  local page=$1 times=()
  for _ in $(seq "$loads"); do
    printf '[{"size": [1280, 800]}, {"open": "file://%s"}, {"inject": "%s"}, %s]' "$work/$page" "$probe" \
      '{"eval": "probe.idle().then(() => performance.getEntriesByName(\"velumir first frame\")[0].startTime.toFixed(1))"}' >load.json
    times+=("$(node "$driver" "$browser" load.json | tr -d '"')")
  done
  stats "${times[@]}"
}
read -r effect_load_min effect_load_median effect_load_worst <<<"$(first_frame effect.html)"
read -r viewer_load_min viewer_load_median viewer_load_worst <<<"$(first_frame viewer.html)"

echo "## The studio page in headless chromium"
echo
echo "| page | median | best | worst | peer: tablegen from the shell, median | best | worst |"
echo "|---|---:|---:|---:|---:|---:|---:|"
echo "| an edit typed to the first frame of its table, ms ($(( rounds * per_round )) edits, the 300 ms wait included) | $page_median | $page_min | $page_worst | $gen_median | $gen_min | $gen_worst |"
echo
echo "| page | figure |"
echo "|---|---:|"
echo "| longest main-thread stretch while a ${seconds} s effect computes, ms ($frames frames drawn meanwhile) | $longest |"
echo "| one frame step of the model, ms (mean of 500) | $step |"
echo "| effect page from its load to the first frame of its table, ms (median of $loads fresh browsers; best $effect_load_min, worst $effect_load_worst) | $effect_load_median |"
echo "| viewer page from its load to the first frame of its table, ms (median of $loads fresh browsers; best $viewer_load_min, worst $viewer_load_worst) | $viewer_load_median |"
echo "| effect page of rot = 0.05; zoom = 1.03, bytes | $(stat -c %s effect.html) |"
echo "| viewer page of a table, bytes | $(stat -c %s viewer.html) |"
echo "| largest page: a table and a colour start picture of noise, bytes | $(stat -c %s worst.html) |"
echo "| the engine's script (velumir_engine.js), bytes | $(stat -c %s "$bin/engine/velumir_engine.js") |"
echo "| the engine's WebAssembly (velumir_engine.wasm), bytes | $(stat -c %s "$bin/engine/velumir_engine.wasm") |"
echo
echo "| frame step (space table), microseconds | native | engine in node | node / native | engine in chromium | chromium / native | target |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for mode in grey colour burning; do
  ratio() { /usr/bin/python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
  target=1.3
  [ "$mode" = burning ] && target=-
  echo "| $mode | ${native_step[$mode]} | ${node_step[$mode]} | $(ratio "${node_step[$mode]}" "${native_step[$mode]}") | ${page_step[$mode]} | $(ratio "${page_step[$mode]}" "${native_step[$mode]}") | $target |"
done
