#!/usr/bin/env bash
# Builds the fuzz targets with clang (decoding, conversions, the command line,
# libtovix's reader calls, the archive path, the disk image path, the gdk-pixbuf loader where gdk-pixbuf is installed and
# the Qt 6 image handler where Qt 6 is), writes their seed corpora,
# adds the real pictures of ../shared/corpus/ when that folder exists (copied into
# the scratch seed directory only), and runs the targets side by side for SECONDS
# each.
# Exits non-zero when any target reports a finding: a crash, a leak, a timeout, an
# out-of-memory or a sanitizer report.
#
# Usage: tools/run_fuzzers.sh SECONDS [WORKDIR]
# WORKDIR (default: a new temporary directory) keeps the corpora, the logs and any
# finding (WORKDIR/findings/TARGET/). FUZZ_FLAGS adds libFuzzer flags to every run
# (for a long search, for example "-fork=3 -ignore_crashes=1" keeps going after a
# finding and collects them all).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:?usage: tools/run_fuzzers.sh SECONDS [WORKDIR]}
work=${2:-$(mktemp -d /tmp/tovix-fuzz-run-XXXXXX)}
mkdir -p "$work"

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "run_fuzzers: clang is not installed; the fuzz targets are skipped"
  exit 0
fi

fuzz_build=${FUZZ_BUILD:-build-fuzz}
seed_build=${SEED_BUILD:-build}
CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DTOVIX_FUZZ=ON -DTOVIX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/build-fuzz.log" 2>&1 &&
  cmake --build "$fuzz_build" -j "$(nproc)" >>"$work/build-fuzz.log" 2>&1 ||
  { echo "run_fuzzers: building the fuzz targets failed, see $work/build-fuzz.log"; exit 1; }
cmake -S . -B "$seed_build" -G Ninja >"$work/build-seeds.log" 2>&1 &&
  cmake --build "$seed_build" -j "$(nproc)" --target tovix_make_fuzz_seeds >>"$work/build-seeds.log" 2>&1 ||
  { echo "run_fuzzers: building the seed maker failed, see $work/build-seeds.log"; exit 1; }

seeds="$work/seeds"
rm -rf "$seeds"
"$seed_build/tovix_make_fuzz_seeds" "$seeds" || exit 1
corpus="$root/../shared/corpus"
if [ -d "$corpus" ]; then
  # The decoder takes the pictures as they are; the conversion target takes them
  # behind its two option bytes (TIF with widening 4:3 and the date; BMP with the
  # 256-colour dither, pattern 2).
  for picture in "$corpus"/*.pic "$corpus"/*.PIC; do
    [ -f "$picture" ] || continue
    name=$(basename "$picture")
    cp "$picture" "$seeds/decode/real_$name"
    { printf '\x40\x03'; cat "$picture"; } >"$seeds/convert/real_tif_$name"
    { printf '\x01\x58'; cat "$picture"; } >"$seeds/convert/real_bmp_$name"
  done
fi

targets=(decode convert cli reader archive)
# The archive path takes LZH archives of the decoding seeds (the seed maker writes
# them) and the real LZH archives of ../shared/containers/ when that folder exists,
# copied into the scratch seed directory only, each read as a stream and with seeks.
containers="$root/../shared/containers"
if [ -d "$containers" ]; then
  for archive in "$containers"/*.LZH "$containers"/*.lzh; do
    [ -f "$archive" ] || continue
    name=$(basename "$archive")
    { printf '\x00'; cat "$archive"; } >"$seeds/archive/real_stream_$name"
    { printf '\x01'; cat "$archive"; } >"$seeds/archive/real_seek_$name"
  done
fi
# The image path takes the seed maker's disk images and the XDF images inside the
# real LZH archives, taken out by bsdtar into the scratch seed directory only.
targets+=(image)
if [ -d "$containers" ] && command -v bsdtar >/dev/null 2>&1; then
  for archive in "$containers"/*.LZH "$containers"/*.lzh; do
    [ -f "$archive" ] || continue
    bsdtar -xOf "$archive" >"$seeds/image/real_$(basename "$archive").xdf" 2>/dev/null || true
  done
fi
# The reader's target takes the decoding seeds behind the two bytes that seed the
# sizes of its pieces: with waits between them, and without.
mkdir -p "$seeds/reader"
for picture in "$seeds/decode"/*; do
  name=$(basename "$picture")
  { printf '\x01\x00'; cat "$picture"; } >"$seeds/reader/wait_$name"
  { printf '\x02\x07'; cat "$picture"; } >"$seeds/reader/pieces_$name"
done
# The loader takes the decoding seeds behind the byte that sets the size of the
# pieces it is fed (64 bytes here; 1 and 256 at the ends).
if [ -x "$fuzz_build/fuzz_pixbuf" ]; then
  targets+=(pixbuf)
  mkdir -p "$seeds/pixbuf"
  for picture in "$seeds/decode"/*; do
    name=$(basename "$picture")
    { printf '\x3f'; cat "$picture"; } >"$seeds/pixbuf/$name"
  done
  for picture in "$seeds/decode"/real_*; do
    [ -f "$picture" ] || continue
    name=$(basename "$picture")
    { printf '\x00'; cat "$picture"; } >"$seeds/pixbuf/bytewise_$name"
    { printf '\xff'; cat "$picture"; } >"$seeds/pixbuf/large_$name"
  done
else
  echo "run_fuzzers: gdk-pixbuf is not installed; the loader's target is skipped"
fi
# The Qt handler takes the decoding seeds behind the byte that chooses its device:
# a buffer, or a pipe in pieces of 1 and of 513 bytes.
if [ -x "$fuzz_build/fuzz_qt" ]; then
  targets+=(qt)
  mkdir -p "$seeds/qt"
  for picture in "$seeds/decode"/*; do
    name=$(basename "$picture")
    { printf '\x00'; cat "$picture"; } >"$seeds/qt/buffer_$name"
    { printf '\x41'; cat "$picture"; } >"$seeds/qt/pipe_$name"
  done
  for picture in "$seeds/decode"/real_*; do
    [ -f "$picture" ] || continue
    name=$(basename "$picture")
    { printf '\x01'; cat "$picture"; } >"$seeds/qt/bytewise_$name"
  done
else
  echo "run_fuzzers: Qt 6 (qt6-base-dev) is not installed; the Qt handler's target is skipped"
fi

pids=()
rm -rf "$work/findings"
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target" "$work/findings/$target"
  "$fuzz_build/fuzz_$target" "$work/corpus/$target" "$seeds/$target" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$target/" ${FUZZ_FLAGS:-} >"$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then status=1; fi
  if [ -n "$(ls -A "$work/findings/$target")" ]; then status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$work/$target.log" | tail -n 1 | tr -d '#')
  echo "run_fuzzers: fuzz_$target: ${runs:-?} executions, log $work/$target.log"
done
if [ "$status" -ne 0 ]; then
  echo "run_fuzzers: findings in $work/findings:"
  ls -R "$work/findings"
  for target in "${targets[@]}"; do grep -m1 -B2 -A25 'ERROR:\|==ERROR\|deadly signal\|Timeout\|out-of-memory' "$work/$target.log"; done
fi
exit "$status"
