#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where they are
# missing, and any further packages named as arguments. Run as root (or with
# sudo) on a Debian 12 machine.
set -euo pipefail

# Building: the compiler, CMake, GoogleTest, libpng, giflib and muparser.
# Testing against the real tools: numpy, OpenCV and ImageMagick for
# tableconvert's files, chromium for the viewer pages, groff for the manual.
packages=(g++ cmake make libgtest-dev libpng-dev libgif-dev libmuparser-dev groff-base
          python3-numpy python3-opencv imagemagick chromium "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
