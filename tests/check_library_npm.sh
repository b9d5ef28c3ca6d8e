#!/usr/bin/env bash
# The engine's npm package as a user gets it: the tarball `npm pack` made,
# unpacked into node_modules/ of a scratch folder, and the package's tests
# (npm/checks: the same-bytes table in node, the entries for require and
# import, the type declarations, a plain page in chromium) run there by
# node's test runner.
#
#   check_library_npm.sh BUILD_FOLDER TARBALL SOURCE_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
tarball=$2
source=$(cd "$3" && pwd)
[ -f "$tarball" ] || { echo "no package: $tarball (npm is needed to pack it)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/node_modules/velumir-engine" "$scratch/checks"
tar -xzf "$tarball" -C "$scratch/node_modules/velumir-engine" --strip-components=1
cp "$source"/npm/checks/* "$scratch/checks/"
cd "$scratch"
VELUMIR_BUILD=$build VELUMIR_SOURCE=$source node --test checks/*.test.*
