#!/usr/bin/env bash
# Regenerates the digests of tests/reference_runs.txt from a release build,
# for when a change of what the previews, tablegen or tableconvert write is
# intended. Review the diff of the file before committing it.
#
# It installs nothing: when a tool it needs is missing it says which, and
# how to get it, and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

# command, what it is, the Debian package that has it
needed=(
  "cmake|CMake|cmake"
  "c++|a C++ compiler|g++"
  "make|make|make"
  "pkg-config|pkg-config|pkg-config"
  "convert|ImageMagick's convert (the digests of pictures are of their decoded pixels)|imagemagick"
  "sha256sum|sha256sum|coreutils"
)
missing=0
for row in "${needed[@]}"; do
  IFS='|' read -r command what package <<<"$row"
  if ! command -v "$command" >/dev/null; then
    echo "update-reference-runs: $what ($command) is missing; get it with: apt-get install $package (scripts/setup.sh installs everything the suite needs)" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
if ! command -v emcc >/dev/null; then
  echo "update-reference-runs: no emscripten (emcc), so no page is built: the pages' digests stay as they are (apt-get install emscripten, or scripts/setup.sh)" >&2
fi

configure_log=$(mktemp)
trap 'rm -f "$configure_log"' EXIT
if ! cmake --preset release >"$configure_log" 2>&1; then
  cat "$configure_log" >&2
  echo "update-reference-runs: the release build cannot be configured (above: what is missing; scripts/setup.sh installs the libraries the suite needs)" >&2
  exit 1
fi
cmake --build --preset release >/dev/null
tests/check_reference_runs.sh build/release --update
