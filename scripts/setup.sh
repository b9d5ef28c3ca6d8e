#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where they are
# missing, and any further packages named as arguments. Run as root (or with
# sudo) on a Debian 12 machine.
set -euo pipefail

# Building: the compiler, CMake, GoogleTest, libpng, giflib (the tests read
# GIFs with it), libjpeg, libimagequant and muparser, libwebp and FFmpeg's
# libraries for tablepreview's WebP and videos; emscripten, node and dpkg-dev (for apt-get
# source) for the page's engine in WebAssembly, whose muparser
# scripts/build-wasm-muparser.sh builds.
# tableflow: OpenCV's optical flow and FFmpeg's libraries for the clips
# (pkg-config finds them); tablepreview's WebP and video: libwebp and
# FFmpeg's libraries.
# Testing against the real tools: numpy, OpenCV, ImageMagick and G'MIC for
# tableconvert's files, chromium for the viewer pages, groff for the manual,
# ffmpeg for tableflow's footage and the animations, mpmath for the maths, libwebp's tools and
# Pillow (libwebp's decoder) for the animations; valgrind and time for the
# benchmark's pair measurer (bench/).
packages=(g++ cmake make pkg-config libgtest-dev libpng-dev libgif-dev libjpeg-dev libimagequant-dev libmuparser-dev groff-base
          libwebp-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libopencv-dev
          emscripten nodejs dpkg-dev
          python3-numpy python3-opencv python3-mpmath imagemagick gmic chromium ffmpeg webp python3-pil valgrind time "$@")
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
