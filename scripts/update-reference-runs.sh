#!/usr/bin/env bash
# Regenerates the digests of tests/reference_runs.txt from a release build,
# for when a change of what the previews, tablegen or tableconvert write is
# intended. Review the diff of the file before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
tests/check_reference_runs.sh build/release --update
