#!/usr/bin/env bash
# Fails when a C++ file of the repository is not in the layout .clang-format
# gives it, naming the files.
set -euo pipefail
cd "$(dirname "$0")/../.."
bad=$(git ls-files '*.h' '*.cpp' | while read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
  echo "not in the clang-format layout (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "every C++ file is in the clang-format layout"
