#!/usr/bin/env bash
# Rebuilds the golden screens (NAME.png) and checksums.txt from the current
# program. Look at every changed PNG before committing it.
#   tests/golden/rebuild.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j2 --target pivora test_golden
PIVORA_REBUILD_GOLDENS=1 "$BUILD/tests/golden/test_golden"
git status --short tests/golden
