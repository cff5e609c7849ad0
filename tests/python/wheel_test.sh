#!/usr/bin/env bash
# The wheel as a user makes and installs it: `pip wheel --no-build-isolation .` in a
# copy of the source tree (so that nothing is written into this one) builds libtovix
# with CMake and gives one wheel, tovix-VERSION-py3-none-PLATFORM.whl, holding the
# package and libtovix.so.1; it installs into a fresh venv made from
# /usr/bin/python3 with --system-site-packages (Debian's numpy and Pillow), and,
# imported from another folder with no library path, loads the library beside
# itself, has the version the wheel names, and gives the converter's Q0 rows and
# PNG bytes of the sample; TOVIX_LIBRARY still wins. Skipped (77) without Debian's
# python3-venv, python3-pip, python3-setuptools or python3-wheel.
#
# Usage: wheel_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) source=$2
python=/usr/bin/python3
[ -x "$python" ] || { echo "no /usr/bin/python3: skipped"; exit 77; }
if ! "$python" -c "import ensurepip, setuptools, venv, wheel" 2>/dev/null || ! "$python" -m pip --version >/dev/null 2>&1; then
  echo "python3-venv, python3-pip, python3-setuptools or python3-wheel is missing: skipped"
  exit 77
fi
started=$(date +%s%N)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/source" "$scratch/dist" "$scratch/elsewhere"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=__pycache__ -cf - . | tar -C "$scratch/source" -xf -
if ! (cd "$scratch/source" && CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
      "$python" -m pip wheel --disable-pip-version-check --no-cache-dir --no-build-isolation --no-deps --no-index -w "$scratch/dist" . >"$scratch/pip.log" 2>&1); then
  cat "$scratch/pip.log"
  echo "pip wheel failed"
  exit 1
fi
# The wheel's library is built alone: its configuration looked for none of the
# programs', loaders' or tests' dependencies (libtiff, libarchive, Qt, GoogleTest).
caches=("$scratch"/source/build-python/*/libtovix/CMakeCache.txt)
[ -f "${caches[0]}" ] || { echo "no CMake cache of the wheel's library in $scratch/source/build-python"; exit 1; }
if grep -E '^(TIFF_|TOVIX_ARCHIVE_INCLUDE|GTEST_|GTest_DIR|Qt[56](Gui)?_DIR|GDK_PIXBUF_)' "${caches[0]}"; then
  echo "the wheel's library build looked for the dependencies above"
  exit 1
fi
platform=$("$python" -c "import sysconfig; print(sysconfig.get_platform().replace('-', '_').replace('.', '_'))")
wheels=("$scratch"/dist/*.whl)
[ ${#wheels[@]} -eq 1 ] || { echo "pip made ${#wheels[@]} wheels: ${wheels[*]}"; exit 1; }
wheel=${wheels[0]}
case $(basename "$wheel") in
  tovix-*-py3-none-"$platform".whl) ;;
  *) echo "the wheel is $(basename "$wheel"), not tovix-VERSION-py3-none-$platform.whl"; exit 1 ;;
esac
version=$(basename "$wheel" | cut -d- -f2)
"$python" - "$wheel" <<'PYTHON'
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
wanted = {"tovix/__init__.py", "tovix/_library.py", "tovix/pillow.py", "tovix/libtovix.so.1"}
assert wanted <= names, f"the wheel lacks {sorted(wanted - names)}"
PYTHON

"$python" -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/python" -m pip install --disable-pip-version-check --no-cache-dir --no-index --no-deps --quiet "$wheel"

cp "$source/samples/sample.pic" "$scratch/elsewhere/P.PIC"
cd "$scratch/elsewhere"
LC_ALL=C "$build/tovix" .q0 P.PIC >/dev/null
LC_ALL=C "$build/tovix" .png -d- P.PIC >/dev/null
env -u TOVIX_LIBRARY -u LD_LIBRARY_PATH -u PYTHONPATH -u LD_PRELOAD \
  "$scratch/venv/bin/python" - "$scratch/venv" "$version" <<'PYTHON'
import os, sys
venv, version = os.path.realpath(sys.argv[1]), sys.argv[2]
import tovix
package = os.path.dirname(os.path.realpath(tovix.__file__))
assert package.startswith(venv), f"tovix imported from {package}"
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "libtovix.so" in line}
assert loaded == {os.path.join(package, "libtovix.so.1")}, f"libtovix loaded from {loaded}"
assert tovix.version() == version, f"the library is {tovix.version()}, the wheel {version}"
q0, png = open("P.Q0", "rb").read(), open("P.PNG", "rb").read()
with tovix.open("P.PIC") as picture:
    assert picture.read() == q0, "the rows differ from the Q0 output"
assert tovix.convert("P.PIC", "png") == png, "not the program's PNG"
try:
    import numpy
except ImportError:
    print("numpy is not installed: to_numpy() is not tried")
else:
    assert tovix.open("P.PIC").to_numpy().tobytes() == q0
try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed: its plugin is not tried")
else:
    import tovix.pillow
    with Image.open("P.PIC") as image:
        assert image.convert("RGB").tobytes() == q0
PYTHON
# An explicit library wins over the one beside the package.
TOVIX_LIBRARY=$build/libtovix.so.1 "$scratch/venv/bin/python" -c "
import os, tovix
loaded = {line.split()[-1] for line in open('/proc/self/maps') if 'libtovix.so' in line}
assert {os.path.realpath(path) for path in loaded} == {os.path.realpath('$build/libtovix.so.1')}, loaded"
elapsed=$((($(date +%s%N) - started) / 1000000))
echo "$(basename "$wheel"): built, installed into a venv of $python and read the sample from beside itself ($elapsed ms)"
