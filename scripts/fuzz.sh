#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time (FUZZ_SECONDS,
# default 25) from the seed corpus under fuzz/corpus. A crash or a sanitizer
# report ends the script with a failure; the input that caused it is kept
# under build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-25}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets are listed once, in fuzz/CMakeLists.txt, which writes them here.
mapfile -t targets < build/fuzz/fuzz_targets.txt
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$work" "$findings"
  echo "Fuzzing $target for ${seconds}s"
  if ! build/fuzz/fuzz/$target -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/" -print_final_stats=0 "$work" "fuzz/corpus/$target" \
       >"build/fuzz/$target.log" 2>&1; then
    tail -n 40 "build/fuzz/$target.log"
    echo "$target failed; the input is under $findings/"
    exit 1
  fi
  grep -E '^#[0-9]+.*DONE' "build/fuzz/$target.log" | tail -n 1 || tail -n 1 "build/fuzz/$target.log"
done
echo "Fuzzing found nothing"
