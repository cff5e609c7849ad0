#!/usr/bin/env bash
# Every picture of a disk image inside an LZH against the same pictures extracted:
# one run of tovix over the archive (the image read in place), one over the
# pictures as files in a folder, each into an empty output folder.
#
#   made    an XDF (2HD, MS-DOS FAT12 made by mtools' mformat) holding 120 copies of
#           samples/sample.pic in cg/, in a stored LZH (-lh0-, level-0 headers)
#   real    the two LZH archives of ../shared/containers/ (-lh5-, each a Human68k
#           game disk holding 3 and 2 pictures among 1.2 MB of the game), when the
#           folder is there; their pictures taken out by mtools
#
# The runs alternate, RUNS (default 20) of each; the figure is the mean wall time a
# run and the ratio of the two.
#
# Usage: bench/images_bench.sh [TOVIX]   (default: build/tovix)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tovix=$(realpath "${1:-build/tovix}")
runs=${RUNS:-20}
for tool in mformat mcopy bsdtar python3; do
  command -v "$tool" >/dev/null || { echo "images_bench: $tool is not installed (mtools, libarchive-tools)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/tovix-images-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

# The made image and its stored LZH.
mkdir -p "$work/made/x/cg"
for i in $(seq 1 120); do cp samples/sample.pic "$work/made/x/cg/P$i.PIC"; done
mformat -i "$work/made/GAME.XDF" -C -t 77 -h 2 -s 8 -S 3 ::
mcopy -s -i "$work/made/GAME.XDF" "$work/made/x/cg" ::
python3 bench/stored_lzh.py "$work/made/GAME.LZH" "GAME.XDF=$work/made/GAME.XDF"
kinds=(made)
counts=(120)

# The real archives and their pictures, taken out of the images by mtools.
containers="$root/../shared/containers"
if [ -f "$containers/SUIKATA011.LZH" ] && [ -f "$containers/X68ZKP004.LZH" ]; then
  mkdir -p "$work/real/x" "$work/real/files"
  for archive in SUIKATA011 X68ZKP004; do
    cp "$containers/$archive.LZH" "$work/real/"
    (cd "$work/real/files" && bsdtar -xf "$containers/$archive.LZH" && mkdir "$archive" &&
      mcopy -s -n -i "$archive.XDF" '::*' "$archive/")
  done
  n=0
  while IFS= read -r -d '' file; do
    if head -c 3 "$file" | grep -q '^PIC$'; then n=$((n + 1)); cp "$file" "$work/real/x/P$n.PIC"; fi
  done < <(find "$work/real/files" -type f -print0)
  kinds+=(real)
  counts+=("$n")
else
  echo "images_bench: ../shared/containers/ is not there: the real archives are not measured"
fi

run() {  # kind side: one run, its wall time in nanoseconds
  local dir="$work/$1" start end
  rm -rf "$dir/out"
  start=$(date +%s%N)
  case $1-$2 in
    made-image) (cd "$dir" && "$tovix" .png --output-dir=out GAME.LZH >/dev/null) ;;
    real-image) (cd "$dir" && "$tovix" .png --output-dir=out SUIKATA011.LZH X68ZKP004.LZH >/dev/null) ;;
    made-files) (cd "$dir/x" && "$tovix" .png --output-dir=../out 'cg/*.PIC' >/dev/null) ;;
    real-files) (cd "$dir/x" && "$tovix" .png --output-dir=../out '*.PIC' >/dev/null) ;;
  esac
  end=$(date +%s%N)
  echo $((end - start))
}

for k in "${!kinds[@]}"; do
  kind=${kinds[$k]}
  for side in image files; do
    run "$kind" "$side" >/dev/null  # warm the cache
    got=$(find "$work/$kind/out" -iname '*.png' | wc -l)
    [ "$got" -eq "${counts[$k]}" ] || { echo "images_bench: $kind $side gave $got outputs, not ${counts[$k]}" >&2; exit 1; }
  done
  image=0 files=0
  for r in $(seq 1 "$runs"); do
    image=$((image + $(run "$kind" image)))
    files=$((files + $(run "$kind" files)))
  done
  awk -v k="$kind" -v n="${counts[$k]}" -v a="$image" -v b="$files" -v r="$runs" 'BEGIN {
    printf "%s (%d pictures): in the image %.1f ms, extracted %.1f ms, ratio %.2f\n", k, n, a / r / 1e6, b / r / 1e6, a / b }'
done
