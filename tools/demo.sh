#!/usr/bin/env bash
# The main job on the bundled sample: convert samples/sample.pic to BMP and TIFF in a
# scratch directory and show the program's report, in the terminal's own locale.
set -euo pipefail
tovix=$(realpath "${1:-build/tovix}")
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out"
cp "$root/samples/sample.pic" "$out/"
cd "$out"
echo "\$ tovix -i sample.pic"
"$tovix" -i sample.pic
echo "\$ tovix .bmp sample.pic"
"$tovix" .bmp sample.pic
echo "\$ tovix .tif sample.pic"
"$tovix" .tif sample.pic
echo
ls -l "$out"
echo
bmp=$(ls "$out" | grep -i '\.bmp$' | head -n 1)
tif=$(ls "$out" | grep -i '\.tif$' | head -n 1)
echo "View the results, for example: display $out/$bmp   or   xdg-open $out/$tif"
