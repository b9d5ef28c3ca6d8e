#!/usr/bin/env bash
# Builds everything and runs every test: once optimised with warnings as
# errors, once under AddressSanitizer and UndefinedBehaviorSanitizer, and
# then each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzzers need clang and the runtime package of whatever clang this
# release of Debian has.
scripts/setup.sh clang
clang_major=$(clang -dumpversion | cut -d. -f1)
scripts/setup.sh "libclang-rt-$clang_major-dev"
cmake --workflow --preset ci
cmake --workflow --preset sanitize
scripts/fuzz.sh
