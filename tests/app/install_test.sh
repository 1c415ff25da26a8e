#!/usr/bin/env bash
# `cmake --install` of the build into a DESTDIR, under two prefixes: the
# files land where the saver hosts and desktops look; the settings page
# validates against the elements xscreensaver's settings tool reads and each
# of its options is one the installed program takes; the desktop entry
# validates; the manual page renders without a warning. Exit 77 (skip) when
# a checking tool is missing.
set -u
BUILD=$(readlink -f "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in xmllint desktop-file-validate groff man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d /tmp/pivora-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

install_into() {  # DESTDIR PREFIX
  DESTDIR=$1 cmake --install "$BUILD" --prefix "$2" >"$WORK/install.log" 2>&1 || {
    cat "$WORK/install.log"
    fail "cmake --install --prefix $2 failed"
  }
}

for prefix in /usr /opt/pivora; do
  dest=$WORK/dest$(echo "$prefix" | tr / _)
  install_into "$dest" "$prefix"
  root=$dest$prefix
  [ -x "$root/bin/pivora" ] || fail "$prefix: no bin/pivora"
  [ -x "$root/libexec/pivora/pivora-watch" ] || fail "$prefix: no libexec/pivora/pivora-watch"
  [ -x "$root/libexec/pivora/pivora-lock" ] || fail "$prefix: no libexec/pivora/pivora-lock"
  grep -qx "@include common-auth" "$root/etc/pam.d/pivora" 2>/dev/null &&
    grep -qx "@include common-account" "$root/etc/pam.d/pivora" ||
    fail "$prefix: no etc/pam.d/pivora with common-auth and common-account"
  [ "$(readlink -f "$root/libexec/xscreensaver/pivora")" = "$(readlink -f "$root/bin/pivora")" ] ||
    fail "$prefix: libexec/xscreensaver/pivora does not lead to bin/pivora"
  for f in share/xscreensaver/config/pivora.xml share/applications/screensavers/pivora.desktop \
           share/applications/pivora.desktop \
           share/man/man6/pivora.6 share/icons/hicolor/32x32/apps/pivora.png \
           share/icons/hicolor/128x128/apps/pivora.png lib/systemd/user/pivora.service \
           etc/xdg/autostart/pivora-watch.desktop; do
    [ -s "$root/$f" ] || fail "$prefix: no $f"
  done
  # Nothing outside DESTDIR's prefix.
  extra=$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name "$(echo "$prefix" | cut -d/ -f2)")
  [ -z "$extra" ] || fail "$prefix: files outside the prefix: $extra"
done

root=$WORK/dest_usr/usr
PIVORA=$root/bin/pivora
version=$("$PIVORA" --version) || fail "--version failed"
echo "installed: $version"

# The settings page.
page=$root/share/xscreensaver/config/pivora.xml
xmllint --noout --dtdvalid "$HERE/xscreensaver_settings.dtd" "$page" || fail "pivora.xml does not validate"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$page")" = pivora ] || fail "pivora.xml names another program"
# Every argument it can put on the command line, % filled in as the tool does.
args=$(xmllint --xpath '//@arg | //@arg-set | //@arg-unset' "$page" | sed -E 's/^ *[a-z-]+="([^"]*)"$/\1/')
[ -n "$args" ] || fail "pivora.xml gives no options"
while read -r arg; do
  [ -n "$arg" ] || continue
  # The tool reads back only "-option %" with the value a word of its own.
  case "$arg" in *=%*) fail "pivora.xml: \"$arg\" cannot be read back by the settings tool" ;; esac
  filled=${arg//%/3}
  [ "$arg" = "--root-directory %" ] && filled="--root-directory /tmp"
  # shellcheck disable=SC2086  # an option and its value are two words
  out=$("$PIVORA" $filled --version 2>&1) || fail "the program refuses \"$filled\": $out"
done <<<"$args"
echo "$args" | grep -qx -- '--root' || fail "pivora.xml does not run the program with --root"

# One list of picture formats and display modes for the page, the manual
# and README.md (line breaks aside).
words() { tr -s ' \n' '  ' <"$1" | sed 's/\\-/-/g'; }
formats=$(sed -n 1p "$BUILD/picture-formats.txt")
modes=$(sed -n 2p "$BUILD/picture-formats.txt")
for text in "$page" "$root/share/man/man6/pivora.6" "$HERE/../../README.md"; do
  for phrase in "$formats pictures" "$modes"; do
    words "$text" | grep -qF -- "$phrase" || fail "$(basename "$text") does not say \"$phrase\""
  done
done

# The desktop entry.
entry=$root/share/applications/screensavers/pivora.desktop
desktop-file-validate "$entry" || fail "pivora.desktop does not validate"
grep -qx 'TryExec=pivora' "$entry" || fail "pivora.desktop: TryExec is not the program"
# The show's entry: named for its app id, hidden, with the icon.
entry=$root/share/applications/pivora.desktop
desktop-file-validate "$entry" || fail "the show's pivora.desktop does not validate"
for line in NoDisplay=true Icon=pivora 'Exec=pivora /s'; do
  grep -qx "$line" "$entry" || fail "the show's pivora.desktop has no $line"
done

# The idle watcher's autostart entry (off until turned on) and user unit.
autostart=$root/etc/xdg/autostart/pivora-watch.desktop
desktop-file-validate "$autostart" || fail "pivora-watch.desktop does not validate"
grep -qx 'Exec=pivora --watch' "$autostart" || fail "pivora-watch.desktop does not start the watcher"
grep -qx 'Hidden=true' "$autostart" || fail "pivora-watch.desktop is on for every user"
unit=$root/lib/systemd/user/pivora.service
grep -qE '^ExecStart=/.*/pivora --watch$' "$unit" || fail "pivora.service does not start the watcher"
grep -qx 'PartOf=graphical-session.target' "$unit" || fail "pivora.service is not part of the graphical session"
if command -v systemd-analyze >/dev/null; then
  # The unit's ExecStart names where the build was configured to install;
  # checked as the system manager reads it (the user manager's check needs a
  # user session).
  sed "s|^ExecStart=[^ ]*|ExecStart=$PIVORA|" "$unit" >"$WORK/pivora.service"
  out=$(systemd-analyze verify --man=no "$WORK/pivora.service" 2>&1) || fail "systemd-analyze: $out"
  [ -z "$out" ] || fail "systemd-analyze: $out"
fi

# The manual page: no warnings from groff or man, the version of the program.
page6=$root/share/man/man6/pivora.6
warnings=$(LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 "$page6" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page6" 2>&1 >"$WORK/man.txt")
[ -z "$warnings" ] || fail "man warns: $warnings"
for heading in OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
  grep -q "^$heading" "$WORK/man.txt" || fail "the manual page has no $heading"
done
grep -q "Pivora ${version#pivora }" "$WORK/man.txt" || fail "the manual page is not for $version"
# Its FILES section names every key of [Pivora] the program reads.
SRC=$HERE/../../src
keys=$( (grep -ohE '(ReadInt|ReadLong|ReadString)\("[A-Z][A-Za-z]+"' -r "$SRC" --include=*.cpp
         grep -ohE '\{"[A-Z][A-Za-z]+", &(Settings|SaverOptions)::' "$SRC"/settings/*.h "$SRC"/settings/*.cpp) |
       grep -oE '"[A-Za-z]+"' | tr -d '"' | sort -u)
[ "$(echo "$keys" | wc -w)" -gt 30 ] || fail "found only these keys in the sources: $keys"
files=$(sed -n '/^FILES/,/^ENVIRONMENT/p' "$WORK/man.txt" | tr -d '\n' | tr -d ' \342\200\220')
for key in $keys; do
  case "$files" in *"$key"*) ;; *) fail "the manual's FILES section does not name $key" ;; esac
done

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
