#!/usr/bin/env bash
# The golden list: the SHA-256 of every byte the program makes of a fixed set of
# pictures. Each picture is converted to every format with each of the main option
# sets, and read with -i, one run at a time in a fresh directory; a run gives one
# line for its standard output and one for each file it leaves beside the picture
# (the target and its info file), with the run's exit status on each:
#
#   <sha256>  <picture>  <arguments>  <stdout | stderr | output file>  status=<n>
#
# The encoder pictures come from tovix_make_golden_pictures and are listed in
# tests/golden/encoder.sha256; the real pictures of ../shared/corpus/ in
# tests/golden/corpus.sha256. A change that leaves every output as it was leaves
# both lists as they are.
#
# Usage:
#   tools/make_golden.sh encoder|corpus [TOVIX [PICTURES_TOOL]]   print one list
#   tools/make_golden.sh --write [TOVIX [PICTURES_TOOL]]          rewrite both lists
#   tools/make_golden.sh --check [TOVIX [PICTURES_TOOL]]          compare both lists
# TOVIX and PICTURES_TOOL default to build/tovix and build/tovix_make_golden_pictures.
# Without ../shared/corpus/ the corpus list is skipped with a message.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
case "$mode" in
  encoder | corpus | --write | --check) ;;
  *) sed -n '/^# Usage:/,/^# Without/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
tovix=$(realpath "${2:-$root/build/tovix}")
pictures_tool=$(realpath "${3:-$root/build/tovix_make_golden_pictures}")
corpus="$root/../shared/corpus"
golden="$root/tests/golden"

# Every run sees the same locale, time zone and input date, so that the dates the
# PMT and PMY headers carry are the same on every machine.
export LC_ALL=C TZ=UTC
input_date='2001-02-03 04:05:06'

# The option sets every format is converted with, then each format's own sets
# (separated by "|"): TIFF in Motorola order, the IPR info file, PMT, PMY and PNG
# with their /MM/ header kept and without the input's date.
common_sets=("" "-x" "-m3" "-m4" "-m8" "-m8:2" "-a" "-x -m4")
declare -A format_sets=(
  [.tif]="-tm"
  [.bmp]=""
  [.rgb]="-ipr"
  [.q0]="-ipr"
  [.pmt]="-mm|-d-"
  [.pmy]="-mm|-d-"
  [.djp]=""
  [.png]="-mm|-d-"
)
formats=(.tif .bmp .rgb .q0 .pmt .pmy .djp .png)

# One run: the picture copied under a short name into a fresh directory and given
# the fixed date, the program run on it there, then a line for its standard output
# (and standard error, when it wrote any) and for every file beside the picture.
# The lines go to a file of the run's own, named by its place in the list.
run_one() {
  local seq name input args
  IFS=$'\t' read -r seq name input args <<< "$1"
  local dir="$work/run/$seq" captured="$work/captured/$seq"
  mkdir "$dir"
  cp "$input" "$dir/p.pic"
  touch -d "$input_date" "$dir/p.pic"
  local status=0
  # The arguments are options without spaces of their own, split on purpose.
  # shellcheck disable=SC2086
  (cd "$dir" && exec "$tovix" $args p.pic) > "$captured.stdout" 2> "$captured.stderr" || status=$?
  {
    printf '%s  %s  %s  stdout  status=%d\n' "$(sha256sum < "$captured.stdout" | cut -d' ' -f1)" "$name" "$args" "$status"
    if [ -s "$captured.stderr" ]; then
      printf '%s  %s  %s  stderr  status=%d\n' "$(sha256sum < "$captured.stderr" | cut -d' ' -f1)" "$name" "$args" "$status"
    fi
    local file
    while IFS= read -r file; do
      [ "$file" = p.pic ] && continue
      printf '%s  %s  %s  %s  status=%d\n' "$(sha256sum < "$dir/$file" | cut -d' ' -f1)" "$name" "$args" "$file" "$status"
    done < <(ls -A "$dir")
  } > "$work/lines/$seq"
  rm -rf "$dir" "$captured.stdout" "$captured.stderr"
}
export -f run_one
export input_date

# Prints the list of the pictures named on standard input (one path a line, in the
# order they are to be listed): a job per picture and argument set, run side by
# side, their lines put together in the list's order.
make_list() {
  work=$(mktemp -d)
  export work tovix
  mkdir "$work/run" "$work/captured" "$work/lines"
  local seq=0 input name format set extra
  while IFS= read -r input; do
    name=$(basename "$input")
    name=${name%.*}
    printf '%06d\t%s\t%s\t%s\n' $((seq++)) "$name" "$input" "-i"
    for format in "${formats[@]}"; do
      local sets=("${common_sets[@]}")
      if [ -n "${format_sets[$format]}" ]; then
        IFS='|' read -r -a extra <<< "${format_sets[$format]}"
        sets+=("${extra[@]}")
      fi
      for set in "${sets[@]}"; do
        printf '%06d\t%s\t%s\t%s\n' $((seq++)) "$name" "$input" "$format${set:+ $set}"
      done
    done
  done > "$work/jobs"
  # shellcheck disable=SC2016  # $1 is the job line, expanded by the inner shell.
  if ! xargs -d '\n' -n 1 -P "$(nproc)" bash -c 'set -euo pipefail; run_one "$1"' _ < "$work/jobs"; then
    echo "make_golden: a run could not be made or recorded" >&2
    rm -rf "$work"
    return 1
  fi
  find "$work/lines" -type f | sort | xargs cat
  rm -rf "$work"
}

encoder_list() {
  local pictures
  pictures=$(mktemp -d)
  "$pictures_tool" "$pictures" > /dev/null
  find "$pictures" -maxdepth 1 -name '*.pic' | sort | make_list
  rm -rf "$pictures"
}

corpus_list() {
  find "$corpus/" -maxdepth 1 \( -name '*.pic' -o -name '*.PIC' \) | sort | make_list
}

have_corpus() {
  if [ -d "$corpus" ]; then return 0; fi
  echo "no corpus at $corpus: the corpus list is skipped"
  return 1
}

[ -x "$tovix" ] || { echo "make_golden: no program at $tovix" >&2; exit 2; }
[ -x "$pictures_tool" ] || { echo "make_golden: no picture tool at $pictures_tool" >&2; exit 2; }

case "$mode" in
  encoder) encoder_list ;;
  corpus) have_corpus >&2 || exit 1; corpus_list ;;
  --write)
    # Each list is made whole beside its place and then takes its name, so that a
    # run that fails half way leaves the committed list as it was.
    trap 'rm -f "$golden"/*.sha256.new' EXIT
    lists=(encoder)
    if have_corpus; then lists+=(corpus); fi
    for list in "${lists[@]}"; do
      "${list}_list" > "$golden/$list.sha256.new"
      mv "$golden/$list.sha256.new" "$golden/$list.sha256"
      echo "$(wc -l < "$golden/$list.sha256") lines in tests/golden/$list.sha256"
    done
    ;;
  --check)
    fresh=$(mktemp -d)
    trap 'rm -rf "$fresh"' EXIT
    failed=0
    encoder_list > "$fresh/encoder.sha256"
    lists=(encoder)
    if have_corpus; then
      corpus_list > "$fresh/corpus.sha256"
      lists+=(corpus)
    fi
    for list in "${lists[@]}"; do
      if diff -u "$golden/$list.sha256" "$fresh/$list.sha256"; then
        echo "$list list: $(wc -l < "$fresh/$list.sha256") lines as committed"
      else
        echo "$list list: the outputs differ from tests/golden/$list.sha256 (above);" \
             "a change meant to alter them regenerates the list with tools/make_golden.sh --write"
        failed=1
      fi
    done
    exit $failed
    ;;
esac
