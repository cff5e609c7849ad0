#!/usr/bin/env bash
# Runs every command of the README's quick start on the bundled sample picture, in a
# scratch directory, with the built program first on PATH, in a UTF-8 locale as a
# reader's terminal has it: each must succeed, and the files the README names must
# be there afterwards.
set -u
readme="$1"
bindir="$2"
sample="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sample" "$work/sample.pic"
cd "$work" || exit 1
export PATH="$bindir:$PATH"
export LC_ALL=C.UTF-8
commands=$(sed -n '/<!-- quick-start/,/<!-- end quick-start -->/p' "$readme" | grep '^tovix ' | sed 's/ *#.*$//')
[ -n "$commands" ] || { echo "no quick-start commands found in $readme"; exit 1; }
failed=0
while IFS= read -r line; do
  if ! bash -c "$line" >/dev/null; then
    echo "failed: $line"
    failed=1
  fi
done <<< "$commands"
for file in sample.q0 sample.fal sample.bmp sample.tif SMALL.BMP; do
  [ -s "$file" ] || { echo "missing after the quick start: $file"; failed=1; }
done
[ "$(head -c 2 sample.tif)" = "MM" ] || { echo "sample.tif is not Motorola TIFF"; failed=1; }
[ $failed -eq 0 ] && echo "$(wc -l <<< "$commands") quick-start commands ran"
exit $failed
