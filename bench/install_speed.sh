#!/usr/bin/env bash
# Install speed under Wine, side by side in one run: our installer (packed and
# stored, no pause after each file) against NSIS installers (zlib, lzma, solid
# lzma) and Wine's own copy, on one big file of real files and on a game's data
# tree, in alternating rounds; every install checked byte for byte; our peak
# memory against that of a one-small-file install. Options: see
# `python3 bench/install_speed.py --help` (--quick: one round).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

# The baselines' packages, installed here only: makensis (needed), and a real
# game's data (when it cannot be installed, a generated tree stands in).
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
if ! installed nsis || ! installed supertux-data; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q || true
  installed nsis || "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nsis
  installed supertux-data || "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends supertux-data || true
fi

jobs=$(nproc)
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs"
cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" --target pack
exec python3 bench/install_speed.py "$@"
