#!/usr/bin/env bash
# Installs what is missing, builds, and runs the slide show of samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2
echo "built: $(ls build/pivora 2>/dev/null || echo 'libraries only so far')"
