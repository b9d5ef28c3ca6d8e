#!/usr/bin/env bash
# Measures every program's whole run against a floor that only starts a
# process and writes 130560 bytes, in the same run: instructions (valgrind's
# callgrind, which do not drift with the machine's load), wall time
# (hyperfine) and peak memory (/usr/bin/time -v). Prints a Markdown report;
# `bench/run.sh > BENCHMARKS.md` refreshes the committed one.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for package in valgrind hyperfine time; do dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package"); done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi
scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

bin=$PWD/build/release
effects=$PWD/effects
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Inputs for the mixer and the previewer.
"$bin/spacegen/spacegen" space.tab >/dev/null
"$bin/smokegen/smokegen" smoke.tab >/dev/null
"$bin/hurricanegen/hurricanegen" storm.tab >/dev/null
"$bin/tableconvert/tableconvert" -k field storm.tab field.npy >/dev/null
"$bin/tableconvert/tableconvert" storm.tab map.png >/dev/null
"$bin/tableconvert/tableconvert" -d 320 storm.tab displace.png >/dev/null
# A mask picture for tablemath: a disc around the storm's centre.
convert -size 320x204 xc:black -fill white -draw "circle 106,111 106,181" -depth 8 -colorspace Gray disc.png
# Two statements that read nothing of the cell: a turn and a zoom.
printf 'rot = 0.05\nzoom = 1.03\n' >turn-zoom.eff
# A colour start picture of 640 x 408 pixels (ImageMagick's plasma), as PNG and JPEG.
convert -size 640x408 -seed 3 plasma:red-blue -depth 8 PNG24:photo.png
convert photo.png -quality 90 photo.jpg
# A clip for tableflow: 2 s of 640 x 360 at 30 frames a second, a plasma turning.
convert -size 900x600 -seed 3 plasma:fractal -depth 8 PNG24:footage.png
ffmpeg -v error -y -nostdin -framerate 30 -loop 1 -i footage.png \
  -vf "rotate=-0.3*PI/180*n:ow=640:oh=360,format=yuv420p" -frames:v 60 -c:v libx264 -threads 1 -crf 20 clip.mp4

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p'
}
wall_ms() {
  hyperfine --style none --warmup 3 --runs "${RUNS:-30}" --export-json "$work/h.json" -N "$*" >/dev/null 2>&1 ||
    hyperfine --style none --warmup 3 --runs "${RUNS:-30}" --export-json "$work/h.json" "$*" >/dev/null 2>&1
  python3 -c "import json; print('%.2f' % (json.load(open('$work/h.json'))['results'][0]['mean'] * 1000))"
}

names=(floor spacegen smokegen hurricanegen "tablemix mixing" "tablemix averaging" "tablepreview GIF"
  "tablepreview grey GIF of a picture" "tablepreview colour GIF of a picture" "tablepreview colour GIF of a JPEG"
  "tablepreview flow map" "tablepreview still picture" "tablepreview colour still picture" "tablepreview viewer page"
  "tablegen whirl" "tablegen rot = 0.05; zoom = 1.03" "tableconvert tab to npy"
  "tableconvert npy field to tab" "tableconvert tab to flo" "tableconvert tab to ST map" "tableconvert ST map to tab"
  "tableconvert tab to displacement map" "tableconvert displacement map to tab"
  "tablemath then storm identity (reading and writing)" "tablemath then storm smoke storm"
  "tablemath repeat 10000 storm" "tablemath invert storm" "tablemath mirror xy storm" "tablemath shift 100 40 storm"
  "tablemath scale -1.5 storm" "tablemath blend 30 storm smoke" "tablemath mask disc storm smoke"
  "tablemath mask -s 1 disc storm smoke" "tablemath compare storm storm (equal)"
  "tableflow 2 s of 640 x 360 video, DIS FAST")
commands=(
  "$bin/bench/bench_floor out.tab"
  "$bin/spacegen/spacegen out.tab"
  "$bin/smokegen/smokegen out.tab"
  "$bin/hurricanegen/hurricanegen out.tab"
  "$bin/tablemix/tablemix -t60 -l10:20 space.tab smoke.tab out.tab"
  "$bin/tablemix/tablemix -a space.tab smoke.tab out.tab"
  "$bin/tablepreview/tablepreview space.tab out.gif"
  "$bin/tablepreview/tablepreview -iphoto.png space.tab out.gif"
  "$bin/tablepreview/tablepreview -c -iphoto.png space.tab out.gif"
  "$bin/tablepreview/tablepreview -c -iphoto.jpg space.tab out.gif"
  "$bin/tablepreview/tablepreview space.tab out.png"
  "$bin/tablepreview/tablepreview -s space.tab out.png"
  "$bin/tablepreview/tablepreview -s -c -iphoto.png space.tab out.png"
  "$bin/tablepreview/tablepreview space.tab out.html"
  "$bin/tablegen/tablegen -f $effects/whirl.eff out.tab"
  "$bin/tablegen/tablegen -f turn-zoom.eff out.tab"
  "$bin/tableconvert/tableconvert storm.tab out.npy"
  "$bin/tableconvert/tableconvert field.npy out.tab"
  "$bin/tableconvert/tableconvert storm.tab out.flo"
  "$bin/tableconvert/tableconvert storm.tab out.png"
  "$bin/tableconvert/tableconvert map.png out.tab"
  "$bin/tableconvert/tableconvert -d 320 storm.tab out.png"
  "$bin/tableconvert/tableconvert -d 320 displace.png out.tab"
  "$bin/tablemath/tablemath then storm.tab identity out.tab"
  "$bin/tablemath/tablemath then storm.tab smoke.tab storm.tab out.tab"
  "$bin/tablemath/tablemath repeat 10000 storm.tab out.tab"
  "$bin/tablemath/tablemath invert storm.tab out.tab"
  "$bin/tablemath/tablemath mirror xy storm.tab out.tab"
  "$bin/tablemath/tablemath shift 100 40 storm.tab out.tab"
  "$bin/tablemath/tablemath scale -1.5 storm.tab out.tab"
  "$bin/tablemath/tablemath blend 30 storm.tab smoke.tab out.tab"
  "$bin/tablemath/tablemath mask disc.png storm.tab smoke.tab out.tab"
  "$bin/tablemath/tablemath -s 1 mask disc.png storm.tab smoke.tab out.tab"
  "$bin/tablemath/tablemath compare storm.tab storm.tab"
  "$bin/tableflow/tableflow clip.mp4 out.tab"
)

echo "# Benchmarks"
echo
echo "Made by \`bench/run.sh > BENCHMARKS.md\` on $(date -u +%Y-%m-%d), $(nproc) cores,"
echo "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)."
echo "Each program runs with its defaults (the mixer on a space and a smoke table; the"
echo "previewer on a space table, 64 frames at zoom 2, from the wave form or from a"
echo "640 x 408 colour picture). Ratios are to the floor, a"
echo "process that only starts and writes 130560 bytes, measured in the same run."
echo "Targets: generators and tablemix under 4 million instructions, peak memory"
echo "within 1.5 x the floor's; a preview well under a second."
echo
echo "| run | instructions | x floor | wall ms | x floor | peak KiB | x floor |"
echo "|---|---:|---:|---:|---:|---:|---:|"
floor_i=""; floor_w=""; floor_m=""
for i in "${!names[@]}"; do
  read -r -a words <<<"${commands[$i]}"
  ins=$(instructions "${words[@]}")
  mem=$(peak_kib "${words[@]}")
  wall=$(wall_ms "${commands[$i]}")
  if [ -z "$floor_i" ]; then floor_i=$ins; floor_w=$wall; floor_m=$mem; fi
  ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "${names[$i]}" \
    "$ins" "$(ratio "$ins" "$floor_i")" "$wall" "$(ratio "$wall" "$floor_w")" \
    "$mem" "$(ratio "$mem" "$floor_m")"
done

# tablegen's target: under 3 x hurricanegen's instructions plus what the
# statements cost alone when evaluated for every cell.
statements=$(( $(instructions "$bin/bench/bench_statement_cost" "$effects/whirl.eff" 65280) -
               $(instructions "$bin/bench/bench_statement_cost" "$effects/whirl.eff" 0) ))
storm=$(instructions "$bin/hurricanegen/hurricanegen" out.tab)
whirl=$(instructions "$bin/tablegen/tablegen" -f "$effects/whirl.eff" out.tab)
echo
echo "tablegen whirl: $whirl instructions; target 3 x hurricanegen ($storm) + the statements for 65280 cells"
echo "($statements) = $((3 * storm + statements))."

# What reusing work saves: the whole table in memory, with the statements
# that read nothing of the cell run once and the rotation's sine and cosine
# kept, against every statement in every cell (the same bytes either way).
echo
echo "tablegen's table in memory, work reused against done in every cell:"
echo
echo "| effect | instructions reused | every cell | ratio | wall ms reused | every cell | ratio |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for effect in turn-zoom.eff "$effects/whirl.eff" "$effects/tunnel.eff"; do
  fast_i=$(instructions "$bin/bench/bench_effect_table" "$effect" reuse)
  slow_i=$(instructions "$bin/bench/bench_effect_table" "$effect" every_cell)
  fast_w=$(wall_ms "$bin/bench/bench_effect_table $effect reuse")
  slow_w=$(wall_ms "$bin/bench/bench_effect_table $effect every_cell")
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$(basename "$effect")" "$fast_i" "$slow_i" \
    "$(python3 -c "print('%.2f' % ($fast_i / $slow_i))")" "$fast_w" "$slow_w" \
    "$(python3 -c "print('%.2f' % ($fast_w / $slow_w))")"
done

# Compiling statements that read nothing of the cell, a chain of names
# (bench_statement_cost --chain): each statement's parser is given only the
# names its text can read, so the cost grows with their number alone.
echo
echo "tablegen's statements compiled and run for a table, N statements that read nothing of the cell"
echo "(each reading the name the one before assigned; target: 1000 at most 10 x 100):"
echo
echo "| statements | instructions | x the tenth as many |"
echo "|---:|---:|---:|"
previous=""
for count in 10 100 1000; do
  ins=$(instructions "$bin/bench/bench_statement_cost" --chain "$count" 65280)
  printf '| %s | %s | %s |\n' "$count" "$ins" "$([ -n "$previous" ] && python3 -c "print('%.2f' % ($ins / $previous))" || echo -)"
  previous=$ins
done

# tablemath's target: each operation's work, beyond reading and writing the
# tables, under 2 ms; measured in memory on the same tables.
echo
echo "tablemath: each operation's work alone, in memory, beyond reading and writing (target 2 ms; 200 runs"
echo "each, 20 for the worst case of invert):"
echo
"$bin/bench/bench_tablemath_work" storm.tab smoke.tab space.tab

# The PNG settings of the pictures that are looked at: a flow map and a
# colour still picture at zoom 2, written at each level and filter choice.
"$bin/tablepreview/tablepreview" space.tab flow.png >/dev/null
"$bin/tablepreview/tablepreview" -s -c -iphoto.png space.tab still.png >/dev/null
for picture in flow.png still.png; do
  echo
  echo "tablepreview's $picture (640 x 408) written at each deflate level and row filter choice:"
  echo
  echo "| level | filters | ms | bytes |"
  echo "|---:|---|---:|---:|"
  "$bin/bench/bench_png_settings" "$picture"
done

# The viewer page in headless chromium: one frame step of the model.
"$bin/tablepreview/tablepreview" -ispace.png space.tab page.html >/dev/null 2>&1 ||
  "$bin/tablepreview/tablepreview" space.tab page.html >/dev/null
if command -v chromium >/dev/null; then
  root=""; [ "$(id -u)" -eq 0 ] && root=--no-sandbox
  step=$(chromium --headless --disable-gpu $root --no-first-run --disable-background-networking \
           --user-data-dir="$work/profile" --dump-dom "file://$work/page.html?time=500" 2>/dev/null |
         grep -o 'step-ms=[0-9.]\+' | head -n 1 | cut -d= -f2)
  echo
  echo "Page: one frame step of the model (the engine in WebAssembly) in headless chromium takes $step ms (mean of 500 steps)."
  # The effect page: from an edit of the statements to the first frame of
  # their table, the debounce's wait included (target: at most 50 ms).
  "$bin/tablegen/tablegen" -e 'rot = 0.05; zoom = 1.03' effect.html >/dev/null
  edits=$(chromium --headless --disable-gpu $root --no-first-run --disable-background-networking \
            --user-data-dir="$work/profile" --dump-dom "file://$work/effect.html?edits=100" 2>/dev/null |
          grep -o 'debounce-ms=[0-9.]\+ edit-first-ms=[0-9.]\+ edit-median-ms=[0-9.]\+ edit-max-ms=[0-9.]\+')
  echo "Effect page, rot = 0.05; zoom = 1.03, from an edit to the first frame of its table (100 edits): $edits;"
  echo "  target at most 50 ms. The page is $(stat -c %s effect.html) bytes (target at most 1 MB)."
fi
"$bin/hurricanegen/hurricanegen" -c0:0 worst.tab 300 100 >/dev/null
convert -size 320x204 xc: -fx 'rand()' -depth 8 noise.png 2>/dev/null &&
  "$bin/tablepreview/tablepreview" -inoise.png worst.tab worst.html >/dev/null
echo "The largest page, a table and a start picture of noise: $(stat -c %s worst.html 2>/dev/null || echo '?') bytes."
# tableflow against the same work in Python with the same library.
echo
echo "tableflow against Python's cv2 doing the same work (bench/tableflow_pairs.sh; target: under a second"
echo "on one core):"
echo
"$bin/../../bench/tableflow_pairs.sh" "$bin" 15
