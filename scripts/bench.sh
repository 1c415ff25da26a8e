#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all against their yardsticks,
# then the idle-show figures (X11, and Wayland under a headless sway) and the
# screen lock's.
# Results go to stdout; bench/README.md records them.
#   scripts/bench.sh [BENCH_NAME...]   e.g. scripts/bench.sh gif_bench
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIVORA_BENCH=ON -DPIVORA_TESTS=OFF >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/*_bench.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$dir" -j2 --target pivora virtual_pointer "${names[@]}"
for n in "${names[@]}"; do
  echo "== $n"
  "$dir/bench/$n" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
done
if [ $# -eq 0 ]; then
  echo "== idle show"
  bench/idle_cpu.sh "$dir/src/pivora"
  echo "== wayland"
  bench/wayland_idle.sh "$dir/src/pivora" "$dir/bench/virtual_pointer" "$dir/bench/wayland_bench"
  echo "== lock"
  cmake --build "$dir" -j2 --target pivora-lock
  bench/lock_idle.sh "$dir/src/pivora" "$dir/src/pivora-lock"
fi
