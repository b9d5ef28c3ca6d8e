#!/usr/bin/env bash
# Shows that two builds behave alike, byte for byte: runs every command of
# scripts/compare-runs.txt (or the list given as the third argument) once
# with the programs of each build and compares, command by command, every
# byte printed on standard output and on standard error, the exit status and
# every file the command left behind (type, mode and content digest; for an
# .html page without the embedded engine's script and WebAssembly, whose
# bytes differ from one build folder to another). Prints each command that
# differs with a diff of its two transcripts; exits 1 when any differs.
#   scripts/compare-runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [LIST]
# COMPARE_JOBS (default 6) commands run side by side; COMPARE_KEEP=1 keeps
# the scratch folder and says where it is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: scripts/compare-runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [LIST]" >&2
  exit 2
fi
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
list=$(realpath "${3:-$here/compare-runs.txt}")
jobs=${COMPARE_JOBS:-6}
for tool in convert ffmpeg sha256sum diff timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "compare-runs: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
if [ "${COMPARE_KEEP:-}" = 1 ]; then
  echo "scratch folder: $work"
else
  trap 'rm -rf "$work"' EXIT
fi
# Each build's programs under their own names, so that the usage lines (which
# show the name a program was called by) are alike.
for side in old new; do
  mkdir -p "$work/bin-$side"
  build=$old
  [ "$side" = new ] && build=$new
  while IFS= read -r program; do
    if [ ! -x "$build/$program/$program" ]; then
      echo "compare-runs: $build has no $program/$program" >&2
      exit 2
    fi
    ln -s "$build/$program/$program" "$work/bin-$side/$program"
  done <"$old/programs.txt"
done

# The list: "setup COMMAND" lines make the inputs, once, with the old build's
# programs (both sides get the same files); every other line that is not a
# comment is a command to compare.
commands=()
mkdir "$work/inputs"
while IFS= read -r line; do
  [[ -z "${line// /}" || "$line" == \#* ]] && continue
  if [[ "$line" == "setup "* ]]; then
    if ! (cd "$work/inputs" && SOURCE="$source_dir" PATH="$work/bin-old:$PATH" \
          bash -c "set -e; ${line#setup }" </dev/null >"$work/setup.log" 2>&1); then
      echo "compare-runs: a setup line failed: ${line#setup }" >&2
      cat "$work/setup.log" >&2
      exit 2
    fi
  else
    commands+=("$line")
  fi
done <"$list"
echo "Comparing ${#commands[@]} commands of $(basename "$list"): $old against $new"

# What a file holds, for the listing: the page without the engine, any other
# file whole.
content_digest() {
  case "$1" in
    *.html) awk '/^<script id="engine-wasm"/ { print "<script id=\"engine-wasm\">"; next }
                 !done && /^<script id="engine-script">$/ { print; skipping = 1; next }
                 skipping && /^<\/script>$/ { skipping = 0; done = 1 }
                 !skipping' "$1" | sha256sum | cut -d' ' -f1 ;;
    *) printf '%s bytes %s' "$(stat -c %s -- "$1")" "$(sha256sum <"$1" | cut -d' ' -f1)" ;;
  esac
}

# One line per entry of the folder: name, type and mode, and what it holds.
list_folder() {
  # Every name starts with ./, so that none is taken for an option.
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r name; do
    if [ -L "$name" ]; then
      printf '%s link to %s\n' "$name" "$(readlink "$name")"
    elif [ -d "$name" ]; then
      printf '%s folder %s\n' "$name" "$(stat -c %A -- "$name")"
    elif [ -f "$name" ]; then
      printf '%s file %s %s\n' "$name" "$(stat -c %A -- "$name")" "$(content_digest "$name")"
    else
      printf '%s %s %s\n' "$name" "$(stat -c %F -- "$name")" "$(stat -c %A -- "$name")"
    fi
  done)
}
list_folder "$work/inputs" >"$work/inputs.list"

# A stream in the transcript: its exact size and digest, then its lines with
# every byte that does not print shown as sed's l shows it (\r, \033, ...).
show_stream() {
  printf '%s: %s bytes, sha256 %s\n' "$1" "$(stat -c %s "$2")" "$(sha256sum <"$2" | cut -d' ' -f1)"
  LC_ALL=C sed -n 'l 0' "$2"
}

# Runs command number $1 with one side's programs, in a fresh copy of the
# inputs at the same path for both sides, and writes its transcript.
run_side() {
  local index=$1 side=$2 place="$work/runs/$1/run" status=0
  rm -rf "$place"
  mkdir -p "$work/runs/$index"
  cp -a "$work/inputs" "$place"
  (cd "$place" && PATH="$work/bin-$side:$PATH" exec timeout -k 5 120 bash -c "${commands[$index]}") \
    </dev/null >"$work/runs/$index/out" 2>"$work/runs/$index/err" || status=$?
  {
    printf '$ %s\n' "${commands[$index]}"
    printf 'status: %s\n' "$status"
    show_stream stdout "$work/runs/$index/out"
    show_stream stderr "$work/runs/$index/err"
    echo "files left that are not the inputs as they were:"
    list_folder "$place" >"$work/runs/$index/list"
    LC_ALL=C comm -13 "$work/inputs.list" "$work/runs/$index/list"
    LC_ALL=C comm -23 "$work/inputs.list" "$work/runs/$index/list" | sed 's/^/gone or changed: /'
  } >"$work/runs/$index/$side.txt"
}

run_both() {
  run_side "$1" old
  run_side "$1" new
  rm -rf "$work/runs/$1/run"
}

running=0
for index in "${!commands[@]}"; do
  run_both "$index" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

differing=0
for index in "${!commands[@]}"; do
  if ! cmp -s "$work/runs/$index/old.txt" "$work/runs/$index/new.txt"; then
    differing=$((differing + 1))
    echo
    echo "DIFFERS: ${commands[$index]}"
    diff -u --label old --label new "$work/runs/$index/old.txt" "$work/runs/$index/new.txt" || true
  fi
done
echo
echo "compare-runs: $((${#commands[@]} - differing)) commands alike, $differing differ"
[ "$differing" -eq 0 ]
