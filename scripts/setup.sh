#!/usr/bin/env bash
# Installs the Debian packages that building, the samples and the tests
# need, where they are missing, and any further packages named as
# arguments. Run as root (or with sudo) on a Debian 12 machine.
#
#   scripts/setup.sh [PACKAGE...]             building, the samples and the tests
#   scripts/setup.sh --samples [PACKAGE...]   building and the samples (scripts/samples.sh)
#   scripts/setup.sh --build [PACKAGE...]     building alone, and the Debian package
set -euo pipefail

# Building: the compiler, CMake, GoogleTest and giflib (the tests are built
# with the programs; they read GIFs with giflib), libpng, libjpeg,
# libimagequant and muparser; libwebp and FFmpeg's libraries for
# tablepreview's WebP and videos; OpenCV's optical flow and FFmpeg's
# libraries for tableflow's clips (pkg-config finds them); dpkg-dev for
# apt-get source, which the page's engine takes muparser and the picture
# libraries from (scripts/build-wasm-*.sh), and with file for the Debian
# package (CPack finds the programs' libraries with them); pybind11 and
# Python's headers for the library's Python module (python/).
build_packages=(g++ cmake make pkg-config libgtest-dev libgif-dev libpng-dev libjpeg-dev libimagequant-dev
                libmuparser-dev libwebp-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
                libopencv-dev dpkg-dev file pybind11-dev python3-dev python3-numpy)
# The samples, beyond building: emscripten and node for the page's engine
# in WebAssembly, without which tablegen and tablepreview write no page;
# ImageMagick for the mask's and the clip's pictures, ffmpeg for the clip.
sample_packages=(emscripten nodejs imagemagick ffmpeg)
# Testing against the real tools, beyond the samples' ImageMagick and
# ffmpeg: numpy, OpenCV and G'MIC for tableconvert's files, mpmath for the
# maths, chromium for the pages, groff for the manual, libwebp's tools and
# Pillow (libwebp's decoder) for the animations, lintian for the Debian
# package; valgrind and time for the benchmark's pair measurer (bench/);
# pytest for the library's Python module.
test_packages=(python3-numpy python3-opencv python3-mpmath gmic chromium groff-base webp python3-pil lintian valgrind
               time python3-pytest)

case "${1:-}" in
  --build) shift; packages=("${build_packages[@]}") ;;
  --samples) shift; packages=("${build_packages[@]}" "${sample_packages[@]}") ;;
  *) packages=("${build_packages[@]}" "${sample_packages[@]}" "${test_packages[@]}") ;;
esac
packages+=("$@")
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# Runs apt-get, waiting (up to 10 minutes) while another package manager
# works, as on a fresh machine running its first automatic updates, instead
# of failing at once. apt-get waits for dpkg's own lock (DPkg::Lock::Timeout)
# but not for the locks of the package lists and of the downloads: a run
# that found one of those held is tried again.
apt_get() {
  local deadline=$((SECONDS + 600)) log status
  log=$(mktemp)
  while true; do
    status=0
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$log"
      return "$status"
    fi
    echo "Waiting for another package manager to finish..."
    sleep 5
  done
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq "${missing[@]}"
fi
