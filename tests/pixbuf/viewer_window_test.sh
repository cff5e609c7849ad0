#!/usr/bin/env bash
# The picture in a real window: the README's commands for a prefix of one's own
# install the loader, the MIME type and the thumbnailer entry and make the loader
# cache; then GNOME's image viewer (eog), on a virtual X screen (Xvfb), opens the
# bundled sample through the installed loader, and a screenshot of the screen
# (`import -window root`) must show the picture pixel for pixel as `tovix .q0 -x`
# converts it: widened to 342 x 192, in its colours. Also checks that the loader
# went below the prefix where gdk-pixbuf's pkg-config file puts loaders, and finds
# the installed libtovix through its RPATH alone.
# Skipped (77) without Xvfb, eog, ImageMagick's import or pkg-config, and in a
# sanitized build.
#
# Usage: viewer_window_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
# A sanitized loader needs the sanitizer runtimes loaded first into the viewer, and
# eog shows no window at all with them (with any loader): the sanitized loader is
# tested through GdkPixbuf and the thumbnailer instead.
if [ -n "${TOVIX_SANITIZER_PRELOAD:-}" ]; then
  echo "a sanitized build: eog does not run with the sanitizer runtimes loaded first: skipped"
  exit 77
fi
for tool in Xvfb eog import pkg-config python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "viewer_window: $*"
  [ -f "$work/shot.ppm" ] && cp "$work/shot.ppm" "$build/viewer_window_failure.ppm" &&
    echo "viewer_window: the last screenshot is $build/viewer_window_failure.ppm"
  [ -f "$work/eog.log" ] && sed 's/^/eog: /' "$work/eog.log" | tail -n 20
  exit 1
}

# The README's block, run as written in a scratch home with the build as ./build;
# its last line (the viewer) is run below, on the virtual screen.
export HOME=$work/home
mkdir -p "$HOME"
ln -s "$build" "$work/build"
sed -n '/<!-- viewer-setup/,/<!-- end viewer-setup -->/p' "$source/README.md" | sed -n '/^```sh$/,/^```$/p' |
  grep -v '^```' | grep -v '^eog ' >"$work/setup.sh"
[ -s "$work/setup.sh" ] || fail "no viewer-setup commands in README.md"
cd "$work" || exit 1
# shellcheck disable=SC1091
source ./setup.sh >"$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "the README's commands failed"; }
[ -n "${GDK_PIXBUF_MODULE_FILE:-}" ] && [ -s "$GDK_PIXBUF_MODULE_FILE" ] || fail "the README made no loader cache"

prefix=$HOME/.local
gdk_prefix=$(pkg-config --variable=prefix gdk-pixbuf-2.0)
moduledir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
loader="$prefix/${moduledir#"$gdk_prefix"/}/libpixbufloader-tovix.so"
[ -f "$loader" ] || fail "the loader is not at $loader"
grep -q "\"$loader\"" "$GDK_PIXBUF_MODULE_FILE" || fail "the cache does not list $loader"
resolved=$(env -u LD_LIBRARY_PATH ldd "$loader" | awk '$1 == "libtovix.so.1" {print $3}')
[ -n "$resolved" ] && [ "$(realpath "$resolved")" = "$(realpath "$(find "$prefix" -name libtovix.so.1 | head -n 1)")" ] ||
  fail "the installed loader does not find the installed libtovix.so.1 (it finds '${resolved}')"
[ -f "$prefix/share/thumbnailers/tovix.thumbnailer" ] || fail "no thumbnailer entry was installed"
[ -f "$prefix/share/mime/mime.cache" ] || fail "the MIME database of the prefix was not made"

cp "$source/samples/sample.pic" SAMPLE.PIC
LC_ALL=C "$build/tovix" .q0 -x SAMPLE.PIC >/dev/null || fail "tovix .q0 -x failed"
read -r width height _ < <(tr -d '\r' <SAMPLE.FAL | sed -n 2p | tr '\t' ' ')
[ "$width $height" = "342 192" ] || fail "SAMPLE.FAL gives $width x $height"

# A display of its own, which Xvfb chooses and writes to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$work/display")"
# No session bus and no accessibility bus: the viewer runs on its own.
NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=disabled: eog "$work/SAMPLE.PIC" >"$work/eog.log" 2>&1 &
pids+=($!)

for _ in $(seq 60); do
  sleep 0.5
  kill -0 "${pids[1]}" 2>/dev/null || fail "eog ended"
  import -window root -depth 8 "ppm:$work/shot.ppm" 2>/dev/null || continue
  if python3 "$source/tests/pixbuf/screen_shows.py" "$work/shot.ppm" SAMPLE.Q0 "$width" "$height"; then
    echo "viewer_window: eog shows SAMPLE.PIC through the installed loader, as tovix -x converts it"
    exit 0
  fi
done
fail "no screenshot in 30 seconds showed the picture"
