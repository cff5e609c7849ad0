#!/usr/bin/env bash
# The example client of libtovix: pic2ppm turns the bundled sample into a PPM whose
# pixels are the bytes of the converter's Q0 output, as stored and widened, and
# fails cleanly (status 1, no output left) on a file that is not a picture.
set -euo pipefail
pic2ppm=$1 tovix=$2 sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$sample" P.PIC

for widen in "" -x; do
  "$pic2ppm" $widen P.PIC out.ppm
  LC_ALL=C "$tovix" .q0 $widen P.PIC >/dev/null
  # The PPM header is three lines: P6, the size and 255.
  header_bytes=$(head -n 3 out.ppm | wc -c)
  tail -c +"$((header_bytes + 1))" out.ppm >pixels
  cmp pixels P.Q0 || { echo "pic2ppm $widen: the pixels differ from the Q0 output"; exit 1; }
  size=$(sed -n 2p out.ppm)
  read -r w h _ < <(tr -d '\r' <P.FAL | sed -n 2p | tr '\t' ' ')
  [ "$size" = "$w $h" ] || { echo "pic2ppm $widen: size $size, the info file says $w $h"; exit 1; }
  rm -f P.Q0 P.FAL P.bak out.ppm pixels
done

printf 'not a picture' >bad.pic
if "$pic2ppm" bad.pic bad.ppm 2>err.txt; then echo "pic2ppm took a file that is no picture"; exit 1; fi
grep -q "not a PIC picture" err.txt || { echo "pic2ppm said: $(cat err.txt)"; exit 1; }
[ ! -e bad.ppm ] || { echo "pic2ppm left an output"; exit 1; }
echo "pic2ppm: the sample as stored and widened, and a refused file"
