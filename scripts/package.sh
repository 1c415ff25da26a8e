#!/usr/bin/env bash
# Builds the Debian package into out/ and prints the path of the .deb.
# The build runs on a copy of the tree (what git tracks, plus new files it
# does not ignore), so build/, build-asan/ and local changes to ignored files
# never reach the package, and nothing is written beside the tree. lintian
# then checks the package: an error or a warning fails.
#   DEB_BUILD_OPTIONS=nocheck scripts/package.sh   without the unit tests
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2

version=$(dpkg-parsechangelog -S Version)
out=$PWD/out
stage=$out/stage
src=$stage/pivora-$version
rm -rf "$stage" "$out"/pivora_* "$out"/pivora-dbgsym_*
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi; done |
    tar --null --no-recursion -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./out --exclude='./build*' --exclude='./obj-*' -cf - . | tar -xf - -C "$src"
fi

log=$out/package.log
start=$(date +%s)
if ! (cd "$src" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$log" 2>&1; then
  tail -n 200 "$log" >&2
  echo "package.sh: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
echo "package.sh: built in $(($(date +%s) - start)) s" >&2
mv "$stage"/*.deb "$stage"/*.changes "$stage"/*.buildinfo "$out"/
rm -rf "$stage"

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$out/pivora_${version}_${arch}.deb
changes=$out/pivora_${version}_${arch}.changes
lintian --fail-on error,warning --show-overrides "$deb" "$changes" >&2
echo "$deb"
