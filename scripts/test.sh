#!/usr/bin/env bash
# Builds everything and runs every test and every fuzz target: the suite
# built with g++, optimised, warnings as errors (the ci preset), and with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer (the sanitize
# preset, whose build holds the libFuzzer targets too), then each fuzz
# target for FUZZ_SECONDS.
#
# Stages that need nothing of each other run side by side on the cores
# there are (nproc): first the two builds; then the fuzzers, as many at a
# time as there are cores, beside the two test runs, which yield the cores
# to the fuzzers (nice) so that each fuzzer has a core of its own for its
# time; last the studio's timed checks in chromium (label "timed"), which
# measure the page's answers in time: one build's after the other's, with
# nothing else running (side by side, two browsers slowed each other down
# and saved little). Each stage writes build/test-logs/STAGE.log, shown
# when the stage ends; the last line counts every test of both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# The sanitize build and the fuzzers need clang and the sanitizer runtime of
# whatever clang this release of Debian has.
scripts/setup.sh clang
clang_major=$(clang -dumpversion | cut -d. -f1)
scripts/setup.sh "libclang-rt-$clang_major-dev"

cores=$(nproc)
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
begun=$SECONDS

# Runs stages side by side, each given as NAME and a command line (one
# word); shows each one's log as it ends, a build's only when it fails.
# Fails when any of them failed, once all have ended.
side_by_side() {
  local -A names=() starts=()
  local failed=0 ended status name
  while [ $# -gt 0 ]; do
    bash -c "$2" >"$logs/$1.log" 2>&1 &
    names[$!]=$1
    starts[$!]=$SECONDS
    shift 2
  done
  while [ "${#names[@]}" -gt 0 ]; do
    status=0
    wait -n -p ended || status=$?
    name=${names[$ended]}
    if [ "$status" -eq 0 ]; then
      echo "== $name: done in $((SECONDS - starts[$ended])) s"
      [[ "$name" == build-* ]] && tail -n 2 "$logs/$name.log" || cat "$logs/$name.log"
    else
      echo "== $name: FAILED (status $status) after $((SECONDS - starts[$ended])) s"
      cat "$logs/$name.log"
      failed=1
    fi
    unset "names[$ended]"
  done
  return "$failed"
}

side_by_side build-ci "cmake --preset ci && cmake --build --preset ci --parallel $cores" \
             build-sanitize "cmake --preset sanitize && cmake --build --preset sanitize --parallel $cores"
# Each run's report, for the reasons of the tests it skipped.
report() { echo "--output-junit $PWD/$logs/$1.xml"; }
side_by_side fuzz "FUZZ_JOBS=$cores scripts/fuzz.sh" \
             tests-ci "nice -n 10 ctest --preset ci --label-exclude timed --parallel $cores $(report tests-ci)" \
             tests-sanitize "nice -n 10 ctest --preset sanitize --label-exclude timed --parallel $cores $(report tests-sanitize)"
side_by_side timed-ci "ctest --preset ci --label-regex timed $(report timed-ci)"
side_by_side timed-sanitize "ctest --preset sanitize --label-regex timed $(report timed-sanitize)"

# Every test of the four runs, counted from ctest's own summaries.
total=0 failed=0 skipped=0
for run in tests-ci tests-sanitize timed-ci timed-sanitize; do
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$logs/$run.log" | tail -n 1 || true)
  [ -n "$summary" ] || continue
  total=$((total + $(echo "$summary" | sed -E 's/.* out of ([0-9]+)/\1/')))
  failed=$((failed + $(echo "$summary" | sed -E 's/.*, ([0-9]+) tests failed.*/\1/')))
  skipped=$((skipped + $(grep -c '(Skipped)$' "$logs/$run.log" || true)))
done
# A skipped test says why (ctest shows only that it was skipped).
for run in tests-ci tests-sanitize timed-ci timed-sanitize; do
  [ -f "$logs/$run.xml" ] || continue
  awk -v run="$run" '/\[ RUN      \]/ { name = $4 } /: Skipped$/ { getline why; print "skipped in " run ": " name ": " why }' \
    "$logs/$run.xml"
done
echo "Everything took $((SECONDS - begun)) s on $cores cores"
echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
