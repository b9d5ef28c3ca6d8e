#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer: the sanitize build, through the fuzz preset)
# and runs each for a bounded time (FUZZ_SECONDS, default 25) from the seed
# corpus under fuzz/corpus, FUZZ_JOBS of them side by side (default: one for
# each core there is), each with its own log under build/sanitize/fuzzing/.
# A crash or a sanitizer report in any of them ends the script with a
# failure; the input that caused it is kept under
# build/sanitize/fuzzing/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-25}
jobs=${FUZZ_JOBS:-$(nproc)}
# Configured once (the build configures itself again when a CMakeLists.txt
# changes), so that the tests of the same build may run meanwhile.
[ -f build/sanitize/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build=build/sanitize
place=$build/fuzzing
# The targets are listed once, in fuzz/CMakeLists.txt, which writes them here.
mapfile -t targets < "$build/fuzz_targets.txt"

fuzz_one() {
  local target=$1
  mkdir -p "$place/corpus/$target" "$place/findings/$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$place/findings/$target/" -print_final_stats=0 "$place/corpus/$target" "fuzz/corpus/$target" \
    >"$place/$target.log" 2>&1
}

echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
declare -A running=()
declare -A failed=()
for target in "${targets[@]}"; do
  while [ "${#running[@]}" -ge "$jobs" ]; do
    status=0
    wait -n -p ended || status=$?
    [ "$status" -eq 0 ] || failed[${running[$ended]}]=1
    unset "running[$ended]"
  done
  fuzz_one "$target" &
  running[$!]=$target
done
while [ "${#running[@]}" -gt 0 ]; do
  status=0
  wait -n -p ended || status=$?
  [ "$status" -eq 0 ] || failed[${running[$ended]}]=1
  unset "running[$ended]"
done

for target in "${targets[@]}"; do
  if [ -n "${failed[$target]:-}" ]; then
    echo "$target failed; its log ends:"
    tail -n 40 "$place/$target.log"
    echo "$target failed; the input is under $place/findings/$target/"
  else
    echo "$target: $(grep -E '^#[0-9]+.*DONE' "$place/$target.log" | tail -n 1 || tail -n 1 "$place/$target.log")"
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Fuzzing failed in ${#failed[@]} of ${#targets[@]} targets"
  exit 1
fi
echo "Fuzzing found nothing"
