#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Safe to run again: only missing packages are installed. The saver hosts
# (xscreensaver, xsecurelock) and the checkers of the installed files
# (xmllint, desktop-file-validate, man, groff) serve the tests only. The
# layer-shell protocol XML comes with librust-wayland-protocols-dev, the one
# Debian package that ships it. The build packages of the test compositor
# (../shared/compositors/build-sway.sh: sway 1.8.1 with the lock and idle
# protocols) and swaylock and swaybg serve the lock and idle tests.
# libsystemd-dev gives the idle watcher its session and system bus (sd-bus);
# libxss-dev its X11 idle time; libpam-wrapper lets the watcher's test unlock
# swaylock with a password of its own.
# AVIF is read through libavif (libavif-dev, dav1d beneath it); avifenc
# (libavif-bin) makes the AVIF benchmark and test files.
# SQLite holds the picture catalogue; exiftool dates and rates the
# catalogue's test photos.
# HarfBuzz shapes caption text in scripts that need it; the IPA Gothic font
# (Japanese) and DejaVu Sans (Hebrew, Arabic, U+FFFD) are what the caption
# tests' fontconfig falls back to.
# GNU FriBidi (libfribidi-dev) orders captions that mix right-to-left and
# left-to-right text.
# FFmpeg's libraries read the clips; the ffmpeg program makes the tests' clips.
# The lock authenticates through PAM (libpam0g-dev); its tests use pam_wrapper
# and pam_matrix (libpam-wrapper) so that no system user or root is needed.
# libgs-common holds the standard CMYK profile (Ghostscript's default_cmyk.icc)
# that CMYK JPEGs without a profile of their own are converted by.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libjpeg62-turbo-dev libsdl2-dev libgtk-3-dev libx11-dev libxinerama-dev
  libfreetype-dev libfontconfig-dev fonts-liberation libharfbuzz-dev fonts-ipafont-gothic
  libfribidi-dev
  fonts-dejavu-core
  libpng-dev libspng-dev libexif-dev libsodium-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xserver-xephyr xdotool x11-utils imagemagick
  xscreensaver xsecurelock libxml2-utils desktop-file-utils man-db groff-base
  libgif-dev libstb-dev
  libwayland-dev wayland-protocols libxkbcommon-dev sway grim wtype
  librust-wayland-protocols-dev
  libheif-dev libavif-dev libwebp-dev libjxl-dev liblcms2-dev libexpat1-dev
  libheif-examples libavif-bin webp libjxl-tools liblcms2-utils libgs-common
  debhelper devscripts lintian strace
  locales-all
  meson libdrm-dev libpixman-1-dev libinput-dev libudev-dev libseat-dev libgbm-dev
  libegl-dev libgles-dev hwdata libjson-c-dev libpcre2-dev libcairo2-dev libpango1.0-dev
  swaylock swaybg
  libsystemd-dev libxss-dev libpam-wrapper
  libsqlite3-dev libimage-exiftool-perl
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  libpam0g-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
