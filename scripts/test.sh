#!/usr/bin/env bash
# Runs every test: unit tests under ASan/UBSan, fuzz targets briefly, the
# installer built with MinGW and its end-to-end tests under 32-bit Wine, and
# the tests that run real threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"

# The unit tests that run real threads (the install run's decoding worker,
# pack's parallel compression), under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
