#!/usr/bin/env bash
# The Python package as `cmake --install` puts it: into PREFIX/SITE, where the
# interpreter imports it from with PYTHONPATH alone, and from where it loads the
# libtovix.so.1 of the same prefix without any library path; its rows of the
# sample are the converter's Q0 bytes, and with Pillow the sample opens through
# tovix.pillow. Skipped (77) without an interpreter.
#
# Usage: installed_package_test.sh BUILD_DIR SOURCE_DIR PYTHON SITE
set -euo pipefail
build=$1 source=$2 python=${3:-} site=${4:-}
[ -n "$python" ] && [ -n "$site" ] || { echo "no Python interpreter was found: skipped"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1
for file in __init__.py _library.py pillow.py _location.py; do
  [ -f "$prefix/$site/tovix/$file" ] || { echo "tovix/$file is not in $prefix/$site"; exit 1; }
done

cp "$source/samples/sample.pic" "$prefix/P.PIC"
(cd "$prefix" && LC_ALL=C "$build/tovix" .q0 P.PIC >/dev/null)
cd "$prefix"
env -u TOVIX_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$prefix/$site" "$python" - "$prefix" <<'PYTHON'
import os, sys
prefix = os.path.realpath(sys.argv[1])
import tovix
assert os.path.realpath(tovix.__file__).startswith(prefix), f"tovix imported from {tovix.__file__}"
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "libtovix.so" in line}
assert loaded and all(os.path.realpath(path).startswith(prefix) for path in loaded), f"libtovix loaded from {loaded}"
with tovix.open("P.PIC") as picture:
    assert picture.read() == open("P.Q0", "rb").read(), "the rows differ from the Q0 output"
try:
    from PIL import Image
except ImportError:
    print("the installed package reads the sample (Pillow is not installed: its plugin is not tried)")
else:
    import tovix.pillow
    with Image.open("P.PIC") as image:
        assert image.size == (256, 192) and image.convert("RGB").tobytes() == open("P.Q0", "rb").read()
    print("the installed package and its Pillow plugin read the sample from the installed library")
PYTHON
