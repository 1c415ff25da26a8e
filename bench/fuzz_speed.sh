#!/usr/bin/env bash
# Fuzz speed of every fuzz target (the table in bench/README.md): one after
# another, each runs SECONDS (default 60) through scripts/fuzz.sh (the
# sanitizer build, its kept corpus and seed folders, its flags), held to one
# processor; prints a Markdown row a target: inputs, inputs a second,
# coverage and features at the end, peak memory.
#   bench/fuzz_speed.sh [SECONDS] [CPU] [TARGET...]
# CPU defaults to the last processor this process may use. The shared
# suites' seed folders are found through PIVORA_TESTDATA_DIR from a checkout
# that is not beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cpu=${2:-}
shift $(($# < 2 ? $# : 2))
if [ -z "$cpu" ]; then
  cpu=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
echo "| Target | Inputs in ${seconds} s | Inputs a second | cov / ft | Peak RSS |"
echo "|---|---|---|---|---|"
for t in "${targets[@]}"; do
  # scripts/fuzz.sh ends with "NAME RUNS inputs RATE a second cov: C ft: F peak RSS M MB".
  line=$(taskset -c "$cpu" scripts/fuzz.sh "$seconds" "$t" 2>&1 | tail -n 1)
  read -r name runs _ rate _ _ _ cov _ ft _ _ rss _ <<<"$line" || true
  if [ "$name" != "$t" ]; then
    printf '| `%s` | failed: %s | | | |\n' "$t" "$line"
    continue
  fi
  printf '| `%s` | %s | %s | %s / %s | %s MB |\n' "$name" "$runs" "$rate" "$cov" "$ft" "$rss"
done
