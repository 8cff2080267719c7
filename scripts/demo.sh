#!/usr/bin/env bash
# The demo: builds everything and shows the main job. (Grows with the product.)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs"
cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs"
