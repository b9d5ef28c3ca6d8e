#!/usr/bin/env bash
# Builds everything and runs every test: once optimised with warnings as
# errors, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --workflow --preset ci
cmake --workflow --preset sanitize
