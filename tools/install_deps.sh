#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use, when some are missing.
# `make` runs it before every build and .ci/run before the tests, so a fresh Debian
# machine needs nothing else. Packages of the interop tests are installed too; the
# tests skip with a message where one is still missing. Without root (and without
# sudo) it prints the apt-get line to run and carries on: the build says what it
# lacks.
#
# Usage: tools/install_deps.sh [PACKAGE...]   (extra packages for the caller)
# The viewer test also wants `xvfb eog`, which only CI asks for (.ci/run): they
# install in about 11 seconds, and a developer's machine need not carry GNOME's
# image viewer for the test to skip with a message.
# The same goes for `emscripten` (the web page, 805 MB installed) and `chromium`,
# which its test and the browser test of the PNG files want.
set -euo pipefail

packages=(
  cmake ninja-build g++ libgtest-dev          # the build and the tests
  libpng-dev zlib1g-dev libtiff-dev          # the PNG writer (their archives for the static program), tovix-encode's readers
  libtiff-tools imagemagick python3-pil       # readers of the outputs
  pngcheck                                    # the PNG files' chunks checked
  groff-base man-db                           # the manual page check
  findutils                                   # xargs in the many-at-once tests
  pkg-config binutils                          # the installed library and its clients
  libarchive-dev libarchive-tools             # archives as inputs, and bsdtar to make them in the tests
                                              # (measured: 3.4 s, 2 packages, on Debian 12)
  mtools                                      # a reader of FAT disk images, held against the image reader's files
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin   # the gdk-pixbuf loader and the thumbnailer
  shared-mime-info                            # the MIME type of PIC pictures
  qt6-base-dev qtbase5-dev                    # the Qt 6 and Qt 5 image plugins (measured: 4 s and 3 s,
                                              # 33 + 17 packages, 24 MB to fetch, on Debian 12)
  python3-setuptools python3-wheel python3-venv python3-pip  # the Python wheel and the venv it goes into
  python3-numpy python3-distributed           # to_numpy() and the Dask example (distributed and what
                                              # it needs: 20 packages, 3 MB, 5 s on Debian 12)
  "$@"
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run=(sudo)
else
  echo "install_deps: missing packages: ${missing[*]}"
  echo "install_deps: install them with: sudo apt-get install ${missing[*]}"
  exit 0
fi
echo "install_deps: installing ${missing[*]}"
"${run[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
