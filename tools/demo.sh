#!/usr/bin/env bash
# The main job on the bundled sample: convert samples/sample.pic to BMP and TIFF in a
# scratch directory and show the program's report (converted from Shift-JIS).
set -euo pipefail
tovix=$(realpath "${1:-build/tovix}")
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out"
cp "$root/samples/sample.pic" "$out/"
cd "$out"
show() {
  if command -v iconv >/dev/null 2>&1; then iconv -f CP932 -t UTF-8; else cat; fi
}
echo "\$ tovix -i sample.pic"
"$tovix" -i sample.pic | show
echo "\$ tovix .bmp sample.pic"
"$tovix" .bmp sample.pic | show
echo "\$ tovix .tif sample.pic"
"$tovix" .tif sample.pic | show
echo
ls -l "$out"
echo
echo "View the results, for example: display $out/SAMPLE.BMP   or   xdg-open $out/SAMPLE.TIF"
