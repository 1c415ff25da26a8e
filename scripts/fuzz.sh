#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs each
# for the given number of seconds (default 60), starting from its kept corpus
# (fuzz/corpus/NAME) and the folders of its .seeds list; then prints one line
# per target: inputs run, inputs a second, coverage and peak memory.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# FUZZ_KEEP=DIR keeps what each run found in DIR/NAME (to minimise into
# fuzz/corpus, see fuzz/README.md); by default it goes to a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}; shift || true

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DPIVORA_FUZZ=ON -DPIVORA_SANITIZE=ON -DPIVORA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do [ -e "$f" ] && targets+=("$(basename "$f" .cpp)"); done
fi
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
cmake --build "$dir" -j2 --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
summary=()
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  if [ -n "${FUZZ_KEEP:-}" ]; then corpus=$FUZZ_KEEP/$name; mkdir -p "$corpus"; else corpus=$(mktemp -d); fi
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  if [ -f "fuzz/$name.seeds" ]; then
    while read -r line; do
      # The suites sit beside the main checkout; PIVORA_TESTDATA_DIR names
      # them from a checkout elsewhere, as for the tests.
      [ -n "${PIVORA_TESTDATA_DIR:-}" ] && line=${line/#..\/shared\/testdata/$PIVORA_TESTDATA_DIR}
      [ -z "$line" ] && continue
      if [ -e "$line" ]; then seeds+=("$line"); else echo "seed folder missing: $line"; fi
    done < "fuzz/$name.seeds"
  fi
  echo "== $t: ${seconds}s"
  log=$(mktemp)
  # 64 KB covers every seed that matters; longer inputs only slow each run.
  status=0
  "$dir/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=20 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  tail -n 15 "$log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
  summary+=("$(printf '%-16s %9s inputs %6s a second  %-20s peak RSS %s MB' "$t" "${runs:-?}" "${rate:-?}" "${cov:-cov: ?}" "${rss:-?}")")
  rm -f "$log"
  [ -n "${FUZZ_KEEP:-}" ] || rm -rf "$corpus"
  [ "$status" -eq 0 ] || { echo "$t failed"; exit 1; }
done
echo "== ${seconds}s each"
printf '%s\n' "${summary[@]}"
