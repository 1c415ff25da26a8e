#!/usr/bin/env bash
# Installs what is missing, builds, and shows the pictures of samples/: full
# screen when a display exists, through the host the program chooses (the
# Wayland host on a Wayland session, X11 otherwise; move the mouse to end
# it), otherwise headless, writing a PNG of every shown screen.
# The show runs with a Windows directory of its own (out/home), so the
# user's own Pivora.INI and registration database are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
scripts/install-deps.sh
BUILD=${PIVORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j2 --target pivora
ls samples/*.* >/dev/null 2>&1 || scripts/make-samples.sh

OUT=$ROOT/out
rm -rf "$OUT/home" "$OUT/run" "$OUT/frames"
mkdir -p "$OUT/home" "$OUT/run" "$OUT/frames"
# The run folder holds no Pivora.INI (it is looked for there and along PATH
# first); the pictures are reached through a link, which keeps the root
# directory short for the program's 79-character setting.
ln -s "$ROOT/samples" "$OUT/run/samples"
printf '[Pivora]\r\nRootDirectory=samples\r\nDelayTime=1\r\n' >"$OUT/home/Pivora.INI"

cd "$OUT/run"
export PIVORA_HOME=$OUT/home
PIVORA=$(readlink -f "$ROOT/$BUILD/src/pivora")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Showing samples/ full screen; move the mouse or press a key to end."
  PATH=$OUT/run "$PIVORA" /s
else
  count=$(find "$ROOT/samples" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.gif' -o -iname '*.bmp' \) | wc -l)
  PATH=$OUT/run "$PIVORA" --backend=headless --frames="$OUT/frames" --quit-after="$count" /s
  echo "No display: wrote a PNG of each of the $count shown screens to $OUT/frames/"
fi
