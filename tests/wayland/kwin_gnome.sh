#!/usr/bin/env bash
# The show under KDE's and GNOME's compositors, headless: kwin_wayland
# --virtual and gnome-shell --headless --wayland --no-x11 --virtual-monitor.
# Neither is installed on the test machines (kwin-wayland brings about 700
# Debian packages, gnome-shell about 480, far more than a test run can
# install), so this says which one is missing and skips; the README's table
# of desktops marks both "not verified".
for tool in kwin_wayland gnome-shell; do
  command -v "$tool" >/dev/null || {
    echo "SKIP: $tool is not installed (not in scripts/install-deps.sh: too large for the test machines)"
    exit 77
  }
done
echo "FAIL: kwin_wayland and gnome-shell are installed, but no test of them is written yet"
exit 1
