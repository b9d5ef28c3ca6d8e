#!/usr/bin/env bash
# Runs every reference run of tests/reference_runs.txt with the programs of
# a build and compares the digests; with --update, writes the digests of
# this build into the file instead (for a change of the look that is meant).
#   tests/check_reference_runs.sh BUILD_DIRECTORY [--update]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
update=${2:-}
list="$here/reference_runs.txt"
effects="$here/../effects"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Every program of the build, as CMake lists them.
while IFS= read -r program; do
  ln -s "$build/$program/$program" "$work/$program"
done <"$build/programs.txt"
export PATH="$work:$PATH"
spacegen space.tab >/dev/null
smokegen smoke.tab >/dev/null
hurricanegen storm.tab >/dev/null
# A start picture: a bright disc right of the storm's center on a gradient.
convert -size 320x204 gradient:gray20-gray60 -fill white -draw "circle 150,111 150,121" -depth 8 \
  -colorspace Gray start.png
# A colour start picture: ImageMagick's plasma, the same for a seed.
convert -size 320x204 -seed 3 plasma:red-blue -depth 8 PNG24:colour.png
# The same turned by 2 degrees: motion for tableflow.
convert colour.png -virtual-pixel mirror -distort SRT 2 -depth 8 PNG24:colour-turned.png

digest() {
  case "$1" in
    *.gif|*.png|*.webp) convert "$1" -coalesce -depth 8 rgb:- | sha256sum | cut -d' ' -f1 ;;
    # The page without the engine (its WebAssembly's element, one line, and
    # its script's): the engine is the build's own WebAssembly, whose bytes
    # differ from one build folder to another; the engine's tests check
    # what it computes.
    *.html) awk '/^<script id="engine-wasm"/ { print "<script id=\"engine-wasm\">"; next }
                 !done && /^<script id="engine-script">$/ { print; skipping = 1; next }
                 skipping && /^<\/script>$/ { skipping = 0; done = 1 }
                 !skipping' "$1" | sha256sum | cut -d' ' -f1 ;;
    *) sha256sum "$1" | cut -d' ' -f1 ;;
  esac
}

failed=0
passed=0
updated=()
while IFS= read -r line; do
  if [[ -z "$line" || "$line" == \#* ]]; then
    updated+=("$line")
    continue
  fi
  IFS='|' read -r output command expected <<<"$line"
  output=$(echo "$output" | xargs)
  command=$(echo "$command" | sed 's/^ *//; s/ *$//')
  expected=$(echo "$expected" | xargs)
  read -r -a words <<<"${command//EFFECTS/$effects}"
  # A build without emscripten has no page (its programs say so).
  if [[ "$output" == *.html && ! -f "$build/engine/velumir_engine.js" ]]; then
    echo "skipped without the engine: $command"
    updated+=("$line")
    continue
  fi
  if ! "${words[@]}" >/dev/null; then
    echo "FAILED to run: $command"
    failed=$((failed + 1))
    updated+=("$line")
    continue
  fi
  got=$(digest "$output")
  updated+=("$output | $command | $got")
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
  elif [ "$update" != "--update" ]; then
    echo "CHANGED: $command"
    echo "  expected $expected"
    echo "  got      $got"
    failed=$((failed + 1))
  fi
done <"$list"

# Every program of the build has a reference run: a new one gets its row.
while IFS= read -r program; do
  if ! grep -qE "^[^#|]*\| *$program " "$list"; then
    echo "MISSING: no reference run of $program in tests/reference_runs.txt"
    failed=$((failed + 1))
  fi
done <"$build/programs.txt"

if [ "$update" = "--update" ]; then
  printf '%s\n' "${updated[@]}" >"$list"
  echo "Digests written to $list"
  exit 0
fi
echo "reference runs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
