#!/usr/bin/env bash
# A long fuzzing run of one target, for the record rather than for CI:
#   tests/fuzz/campaign.sh TARGET [SECONDS] [RUNS]
# builds the fuzz preset, starts from a copy of the target's corpus and stops at
# SECONDS (default 3600) or RUNS executions (default 10 million), whichever
# comes first. Its log, new inputs and any failing input stay in
# out/fuzz-campaign/TARGET; the closing lines of the log hold the figures. A
# failing input, once fixed, is kept in tests/fuzz/regressions/ (see its README).
# Afterwards `tests/fuzz/campaign.sh --merge TARGET` adds to the repository's
# corpus the inputs it found that add coverage.
set -euo pipefail
cd "$(dirname "$0")/../.."

merge=0
if [[ "${1:-}" == "--merge" ]]; then merge=1; shift; fi
target="${1:?usage: campaign.sh [--merge] TARGET [SECONDS] [RUNS]}"
seconds="${2:-3600}"
runs="${3:-10000000}"

fuzzer="build/fuzz/tests/fuzz/${target}_fuzz"
repo_corpus="tests/fuzz/corpus/${target}"
work="out/fuzz-campaign/${target}"

# Always through the build: a fuzzer older than the code would fuzz the past.
[[ -f build/fuzz/build.ninja ]] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzz" >/dev/null

if (( merge )); then
  # libFuzzer's merge adds to the first folder only the inputs of the second
  # that reach code or edges the first does not: the repository's inputs all
  # stay (some once failed and are kept for that), the campaign adds the rest.
  before=$(ls "$repo_corpus" | wc -l)
  "$fuzzer" -merge=1 -rss_limit_mb=2048 -timeout=10 "$repo_corpus" "$work/corpus" 2>"$work/merge.log"
  echo "$target: $before inputs before, $(ls "$repo_corpus" | wc -l) after," \
       "$(cat "$repo_corpus"/* | wc -c) bytes in $repo_corpus"
  exit 0
fi

rm -rf "$work" && mkdir -p "$work/corpus"
cp "$repo_corpus"/* "$work/corpus/" 2>/dev/null || true
start=$(date +%s)
set +e
"$fuzzer" -max_total_time="$seconds" -runs="$runs" -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" 2>"$work/log"
status=$?
set -e
end=$(date +%s)
{
  echo "target: $target"
  echo "exit status: $status"
  echo "wall seconds: $((end - start))"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb|new_units_added)' "$work/log" || true
  echo "corpus inputs: $(ls "$work/corpus" | wc -l)"
} | tee "$work/summary"
exit "$status"
