#!/usr/bin/env bash
# The members of an archive of 200 small pictures against the same 200 pictures
# extracted: one run of tovix over `cg/*.PIC` in a folder, one over the archive
# (a stored LZH, as the oldest LHarc archives are, and a deflated ZIP made by
# bsdtar when it is installed), each into an empty output folder. The runs
# alternate, RUNS (default 20) of each; the figure is the mean wall time a run.
#
# Usage: bench/archive_bench.sh [TOVIX]   (default: build/tovix)
set -euo pipefail
cd "$(dirname "$0")/.."
tovix=$(realpath "${1:-build/tovix}")
runs=${RUNS:-20}
work=$(mktemp -d /tmp/tovix-archive-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/x/cg"
for i in $(seq 1 200); do cp samples/sample.pic "$work/x/cg/P$i.PIC"; done
# A stored LZH of the 200 pictures (bench/stored_lzh.py).
members=()
for i in $(seq 1 200); do members+=("CG\\P$i.PIC=$work/x/cg/P$i.PIC"); done
python3 bench/stored_lzh.py "$work/PICS.LZH" "${members[@]}"
kinds=(folder lzh)
if command -v bsdtar >/dev/null; then
  (cd "$work/x" && bsdtar --format zip -cf ../PICS.ZIP cg)
  kinds+=(zip)
fi

run() {  # kind: one run, its wall time in nanoseconds
  rm -rf "$work/out"
  local start end
  case $1 in
    folder) start=$(date +%s%N); (cd "$work/x" && "$tovix" .png --output-dir=../out 'cg/*.PIC' >/dev/null); end=$(date +%s%N) ;;
    lzh) start=$(date +%s%N); (cd "$work" && "$tovix" .png --output-dir=out PICS.LZH >/dev/null); end=$(date +%s%N) ;;
    zip) start=$(date +%s%N); (cd "$work" && "$tovix" .png --output-dir=out PICS.ZIP >/dev/null); end=$(date +%s%N) ;;
  esac
  [ "$(find "$work/out" -name '*.PNG' | wc -l)" -eq 200 ] || { echo "archive_bench: $1 did not give 200 outputs" >&2; exit 1; }
  echo $((end - start))
}

declare -A total
for kind in "${kinds[@]}"; do total[$kind]=0; run "$kind" >/dev/null; done  # warm the cache
for r in $(seq 1 "$runs"); do
  for kind in "${kinds[@]}"; do total[$kind]=$((total[$kind] + $(run "$kind"))); done
done
folder=${total[folder]}
for kind in "${kinds[@]}"; do
  awk -v k="$kind" -v t="${total[$kind]}" -v f="$folder" -v n="$runs" \
    'BEGIN { printf "%-6s %8.1f ms a run   %.3f x the extracted files\n", k, t / n / 1e6, t / f }'
done
