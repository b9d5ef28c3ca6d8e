#!/usr/bin/env bash
# Builds everything and runs every test: once optimised with warnings as
# errors, once under AddressSanitizer and UndefinedBehaviorSanitizer, and
# then each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang libclang-rt-14-dev
cmake --workflow --preset ci
cmake --workflow --preset sanitize
scripts/fuzz.sh
