#!/usr/bin/env bash
# Builds the picture readers' libraries for WebAssembly with Debian's
# emscripten, each from Debian's own source package of the version the
# native programs link (zlib, libpng1.6, libjpeg-turbo, libwebp), into
# PREFIX (PREFIX/include, PREFIX/lib/libz.a, libpng16.a, libjpeg.a,
# libwebp.a, libwebpmux.a), so that the page decodes a dropped picture with
# the very readers of the programs and saves WebP with their encoder.
# Does nothing when PREFIX already holds the build of the same versions.
#
#   scripts/build-wasm-pictures.sh PREFIX
#
# docs/wasm-build.md tells why each setting is there.
set -euo pipefail

prefix=${1:?usage: build-wasm-pictures.sh PREFIX}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
work="$prefix/work"
export NODE_PATH=/usr/share/nodejs
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wasm-source-package.sh
. "$here/wasm-source-package.sh"

for tool in emcmake apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "build-wasm-pictures.sh: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

versions="zlib $(source_version zlib1g-dev) libpng1.6 $(source_version libpng-dev) libjpeg-turbo $(source_version libjpeg62-turbo-dev)"
versions="$versions libwebp $(source_version libwebp-dev) libimagequant $(source_version libimagequant-dev)"
versions="$versions merge_qsort $(cksum <"$here/../engine/merge_qsort.c" | cut -d' ' -f1)"
stamp="$prefix/lib/pictures.version"
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libz.a" ] &&
   [ -f "$prefix/lib/libwebp.a" ] && [ -f "$prefix/lib/libwebpmux.a" ] && [ -f "$prefix/lib/libimagequant.a" ] &&
   [ "$(cat "$stamp" 2>/dev/null)" = "$versions" ]; then
  echo "The picture libraries for WebAssembly ($versions) are already in $prefix"
  exit 0
fi

mkdir -p "$work"
log="$work/build.log"
: >"$log"
run_logged() {
  "$@" >>"$log" 2>&1 || { cat "$log"; echo "build-wasm-pictures.sh: failed: $*"; exit 1; }
}
wasm_apt_options "$work"
tree_of() {
  local tree
  tree=$(fetch_source_package "$work" "$1" "$2") || { echo "build-wasm-pictures.sh: apt-get source $1 failed"; exit 1; }
  [ -n "$tree" ] || { echo "build-wasm-pictures.sh: apt-get source gave no $1 tree"; exit 1; }
  echo "$tree"
}
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

# zlib: its C files as they are (Debian's source drops the files its own
# CMake build wants for Windows, so the library is compiled directly).
zlib=$(tree_of zlib "$(source_version zlib1g-dev)")
mkdir -p "$work/build-zlib" "$prefix/lib" "$prefix/include"
for source in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
  run_logged emcc -O2 -DHAVE_UNISTD_H -I"$zlib" -c "$zlib/$source.c" -o "$work/build-zlib/$source.o"
done
rm -f "$prefix/lib/libz.a"
run_logged emar rcs "$prefix/lib/libz.a" "$work"/build-zlib/*.o
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

# libpng: static, against that zlib; no SIMD (there is none in WebAssembly
# for it), no tools or tests.
png=$(tree_of libpng1.6 "$(source_version libpng-dev)")
run_logged emcmake cmake -S "$png" -B "$work/build-png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DCMAKE_C_FLAGS="-I$prefix/include" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DSKIP_INSTALL_EXECUTABLES=ON \
  -DSKIP_INSTALL_PROGRAMS=ON
run_logged cmake --build "$work/build-png" -j"${JOBS:-4}" --target png_static
cp "$work/build-png/libpng16.a" "$prefix/lib/libpng16.a"
cp "$png/png.h" "$png/pngconf.h" "$work/build-png/pnglibconf.h" "$prefix/include/"

# libjpeg-turbo: the libjpeg 6.2 interface that Debian's libjpeg62-turbo
# gives the programs, static, without SIMD (the C code decodes to the same
# pixels; the tests compare), no TurboJPEG API. CMake's size checks come
# out wrong under emscripten's toolchain (size_t of 9 bytes), so the sizes
# of wasm32 are given.
jpeg=$(tree_of libjpeg-turbo "$(source_version libjpeg62-turbo-dev)")
run_logged emcmake cmake -S "$jpeg" -B "$work/build-jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF -DWITH_ARITH_DEC=ON -DWITH_ARITH_ENC=OFF \
  -DCMAKE_SYSTEM_PROCESSOR=wasm32 -DHAVE_SIZE_T=1 -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=1 -DUNSIGNED_LONG=4
run_logged cmake --build "$work/build-jpeg" -j"${JOBS:-4}" --target jpeg-static
cp "$work/build-jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$work/build-jpeg/jconfig.h" "$prefix/include/"

# libwebp: the encoder and the muxer that tablepreview's lossless WebP
# animations take, static, in C alone (no SIMD, no threads: the tests
# compare the files byte for byte with the programs'), no tools.
webp=$(tree_of libwebp "$(source_version libwebp-dev)")
run_logged emcmake cmake -S "$webp" -B "$work/build-webp" "${common[@]}" -DBUILD_SHARED_LIBS=OFF \
  -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
  -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF
run_logged cmake --build "$work/build-webp" -j"${JOBS:-4}" --target webp libwebpmux
cp "$work/build-webp/libwebp.a" "$work/build-webp/libwebpmux.a" "$prefix/lib/"
mkdir -p "$prefix/include/webp"
cp "$webp"/src/webp/{encode,mux,mux_types,types,decode,format_constants}.h "$prefix/include/webp/"

# libimagequant: the palette of a colour GIF, in C alone (no SSE, no
# OpenMP: the programs run it in one thread). It sorts its palette by
# popularity with qsort and a comparison that never says two colours are
# equal, so the order of equally popular colours is the C library's own:
# glibc's merge sort, which the programs link, not emscripten's smoothsort;
# its qsort is replaced by the same merge sort (engine/merge_qsort.c).
quant=$(tree_of libimagequant "$(source_version libimagequant-dev)")
mkdir -p "$work/build-quant"
for source in libimagequant blur mediancut mempool nearest pam kmeans; do
  run_logged emcc -O2 -std=c99 -DNDEBUG -DUSE_SSE=0 -Dqsort=merge_qsort -include "$here/../engine/merge_qsort.h" \
    -I"$quant" -c "$quant/$source.c" -o "$work/build-quant/$source.o"
done
run_logged emcc -O2 -std=c99 -c "$here/../engine/merge_qsort.c" -o "$work/build-quant/merge_qsort.o"
rm -f "$prefix/lib/libimagequant.a"
run_logged emar rcs "$prefix/lib/libimagequant.a" "$work"/build-quant/*.o
cp "$quant/libimagequant.h" "$prefix/include/"

echo "$versions" >"$stamp"
echo "The picture libraries for WebAssembly ($versions) are in $prefix"
