#!/usr/bin/env bash
# Install speed under Wine: installs a package of more than 200 MB of real files
# in one entry and prints its time and MB/s (the one fixed 1000 ms pause of the
# entry subtracted) beside the time of Wine's own `cmd /c copy` of the same
# bytes, and the installer's peak memory against that of a one-small-file install.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs"
cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" --target pack
exec python3 bench/install_speed.py "$@"
