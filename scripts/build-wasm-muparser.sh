#!/usr/bin/env bash
# Builds muparser for WebAssembly with Debian's emscripten, from Debian's own
# source package of the muparser the native programs link, into PREFIX
# (PREFIX/include, PREFIX/lib/libmuparser.a). Nothing of the system's apt
# setup changes: the deb-src list, the package lists and the cache live in
# PREFIX/work. Does nothing when PREFIX already holds the build of the same
# source version.
#
#   scripts/build-wasm-muparser.sh PREFIX
#
# docs/wasm-build.md tells why each setting is there.
set -euo pipefail

prefix=${1:?usage: build-wasm-muparser.sh PREFIX}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
work="$prefix/work"
# emscripten's own node scripts (the optimiser above -O0) find Debian's
# acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

for tool in emcmake apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "build-wasm-muparser.sh: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

# The version the native build links; its source is what we build.
version=$(dpkg-query -W -f='${source:Version}' libmuparser-dev 2>/dev/null || true)
# Its errors are exceptions: -fexceptions, or a throw would abort instead
# of being caught. No fused multiply-add in its arithmetic (its a * x + b
# shortcut), as in the native library (WebAssembly has none anyway).
flags="-fexceptions -ffp-contract=off"
stamp="$prefix/lib/libmuparser.a.version"
if [ -n "$version" ] && [ -f "$prefix/lib/libmuparser.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$version $flags" ]; then
  echo "muparser $version for WebAssembly is already in $prefix"
  exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wasm-source-package.sh
. "$here/wasm-source-package.sh"
wasm_apt_options "$work"
tree=$(fetch_source_package "$work" muparser "$version") || true
[ -n "$tree" ] || { echo "build-wasm-muparser.sh: apt-get source gave no muparser tree"; exit 1; }

build_dir="$work/build"
rm -rf "$build_dir"
log="$work/build.log"
: >"$log"
# The build's chatter goes to a log, shown only when a step fails.
run_logged() {
  "$@" >>"$log" 2>&1 || { cat "$log"; echo "build-wasm-muparser.sh: failed: $*"; exit 1; }
}
# No OpenMP: there are no threads in the page.
run_logged emcmake cmake -S "$tree" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DENABLE_OPENMP=OFF -DENABLE_SAMPLES=OFF -DENABLE_WIDE_CHAR=OFF \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$flags"
run_logged cmake --build "$build_dir" -j"${JOBS:-6}"
run_logged cmake --install "$build_dir"
[ -f "$prefix/lib/libmuparser.a" ] || { echo "build-wasm-muparser.sh: no libmuparser.a after the build"; exit 1; }
echo "${version:-unknown} $flags" >"$stamp"
echo "muparser ${version:-(any version)} for WebAssembly is in $prefix"
