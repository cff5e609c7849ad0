#!/usr/bin/env bash
# The thumbnailer as GNOME's thumbnail service runs it: installed (staged) under the
# prefix /usr/local, its entry's Exec line with the size, the picture's URI and the
# output path, run inside bwrap with only /usr (the install's usr/local bound at
# /usr/local), /etc/ld.so.cache and the /bin and /lib links, and under env -i with
# PATH=/usr/bin:/bin. Skipped (77) without a bwrap that can run here, and in a
# sanitized build, whose runtimes are no part of that sandbox.
set -euo pipefail
build=$1 source=$2 sanitized=${3:-OFF}
if [ "$sanitized" = "ON" ]; then echo "a sanitized build: skipped"; exit 77; fi
command -v bwrap >/dev/null || { echo "bwrap is not installed (bubblewrap): skipped"; exit 77; }
binds=(--ro-bind /usr /usr --ro-bind /etc/ld.so.cache /etc/ld.so.cache --symlink usr/bin /bin
  --symlink usr/lib /lib --symlink usr/lib64 /lib64 --proc /proc --dev /dev)
bwrap "${binds[@]}" /usr/bin/true 2>/dev/null || { echo "bwrap cannot make a sandbox here: skipped"; exit 77; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage/root cmake --install "$build" --prefix /usr/local >/dev/null
entry=$stage/root/usr/local/share/thumbnailers/tovix.thumbnailer
[ -f "$entry" ] || { echo "no thumbnailer entry was installed"; exit 1; }
grep -qx 'TryExec=/usr/local/bin/tovix-thumbnailer' "$entry" || { echo "TryExec names another program:"; cat "$entry"; exit 1; }
exec_line=$(sed -n 's/^Exec=//p' "$entry")

mkdir -p "$stage/in" "$stage/out"
cp "$source/samples/sample.pic" "$stage/in/the sample.pic"
uri="file://$stage/in/the%20sample.pic"
out=$stage/out/thumb.png
read -r -a words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
  case $word in
    %s) command+=(128) ;;
    %u) command+=("$uri") ;;
    %o) command+=("$out") ;;
    *) command+=("$word") ;;
  esac
done
env -i PATH=/usr/bin:/bin bwrap "${binds[@]}" --ro-bind "$stage/root/usr/local" /usr/local \
  --ro-bind "$stage/in" "$stage/in" --bind "$stage/out" "$stage/out" "${command[@]}"
header=$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')
[ "$header" = "89504e470d0a1a0a" ] || { echo "the thumbnail is no PNG"; exit 1; }
# The sample, widened, is 683 x 384: 128 x 72 on its long side of 128.
size=$(od -An -tx1 -j16 -N8 "$out" | tr -d ' \n')
[ "$size" = "0000008000000048" ] || { echo "the thumbnail's size is not 128 x 72: $size"; exit 1; }
echo "the installed thumbnailer made a PNG inside the sandbox: ${command[*]}"
