#!/usr/bin/env bash
# Runs a check of the library with a scratch folder of its own, removed after.
#   check_library_scratch.sh PROGRAM [ARGUMENT...]
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$@" "$scratch"
