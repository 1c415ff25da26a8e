#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs each
# for the given number of seconds (default 60), seeded from its .seeds list.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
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
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  seeds=()
  if [ -f "fuzz/${t%_fuzz}.seeds" ]; then
    while read -r line; do
      [ -n "$line" ] && [ -e "$line" ] && seeds+=("$line")
    done < "fuzz/${t%_fuzz}.seeds"
  fi
  echo "== $t: ${seconds}s"
  "$dir/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=262144 -timeout=20 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 15
  status=${PIPESTATUS[0]}
  rm -rf "$corpus"
  [ "$status" -eq 0 ] || { echo "$t failed"; exit 1; }
done
