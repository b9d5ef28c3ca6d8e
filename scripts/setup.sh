#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where they are
# missing, and any further packages named as arguments. Run as root (or with
# sudo) on a Debian 12 machine.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libpng-dev libgif-dev groff-base "$@")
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
