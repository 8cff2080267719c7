#!/usr/bin/env bash
# Installs every system package the project needs, idempotently: apt-get update
# runs only when something is missing. Also compiles the ja_JP/zh_TW UTF-8 locales
# Wine needs to convert Japanese and Chinese file names.
set -euo pipefail

# Who needs what: clang and libclang-rt-14-dev the fuzz and tsan presets;
# zlib1g-dev the benchmarks; the MinGW packages the win32 preset (and objdump
# for the import-table test); wine, xvfb, the IPA fonts (Japanese glyphs in
# screenshots), imagemagick (screenshots, cropping) and osslsigncode with
# openssl (the signed-installer test) the end-to-end tests and the demo;
# locales the localedef below; python3 the icon, the e2e harness and the demo.
packages=(
  build-essential cmake ninja-build clang-format git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  libtomlplusplus-dev libcli11-dev zlib1g-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 xvfb
  fonts-ipafont-gothic fonts-ipafont-mincho
  imagemagick osslsigncode openssl locales python3
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Private compiled locales (LOCPATH) so Wine converts Unix file names correctly.
here=$(cd "$(dirname "$0")/.." && pwd)
locdir="$here/out/locale"
for loc in ja_JP zh_TW; do
  if [ ! -d "$locdir/$loc.UTF-8" ]; then
    mkdir -p "$locdir"
    localedef -i "$loc" -f UTF-8 "$locdir/$loc.UTF-8" || true
  fi
done
