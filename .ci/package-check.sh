#!/usr/bin/env bash
# CI: builds the Debian package (lintian-clean, or package.sh fails), installs
# it, runs the saver-hosts test against the installed /usr/bin/pivora, purges
# it and checks that none of its files is left. Changes the machine's
# installed packages: meant for CI machines, not for a desktop.
#   .ci/package-check.sh [DEB]   a .deb given is checked instead of building one
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

deb=$(readlink -f "${1:-$(scripts/package.sh)}")
echo "package: $deb ($(stat -c %s "$deb") bytes)"

installed() { dpkg-query -W -f='${Status}' pivora 2>/dev/null | grep -q "install ok installed"; }
trap 'installed && $SUDO apt-get purge -y -qq pivora >/dev/null' EXIT
$SUDO apt-get install -y -qq "$deb"
installed || { echo "FAIL: pivora is not installed"; exit 1; }
files=$(dpkg -L pivora)

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
want="pivora $(dpkg-query -W -f='${Version}' pivora)"
[ "$(/usr/bin/pivora --version)" = "$want" ] || fail "/usr/bin/pivora --version is not \"$want\""
rc=0
tests/xvfb_hosts/xvfb_saver_hosts.sh /usr/bin/pivora samples || rc=$?
[ "$rc" -eq 0 ] || fail "the saver-hosts test with the installed program exited $rc"

$SUDO apt-get purge -y -qq pivora
installed && fail "pivora is still installed after the purge"
# Every file and link of the package is gone, and so is every folder of it
# that no other package owns.
while read -r path; do
  [ "$path" = "/." ] && continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || fail "folder left after the purge: $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "file left after the purge: $path"
  fi
done <<<"$files"
[ "$FAILED" -eq 0 ] && echo "PASS: package installs, runs under the saver hosts and purges cleanly"
exit "$FAILED"
