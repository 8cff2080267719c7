#!/usr/bin/env bash
# The demo: installs what is needed, builds installer.exe (win32) and pack
# (release), packs the sample update of examples/sample-update and installs it
# under Wine over a sample game, its dialogs answered by the automation driver.
# Screenshots land in out/demo-*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs"
cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" --target pack
python3 scripts/demo_install.py
