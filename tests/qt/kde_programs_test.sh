#!/usr/bin/env bash
# KDE's own programs with the Qt 5 plugin as `cmake --install` puts it into a
# scratch prefix, with QT_PLUGIN_PATH and XDG_DATA_DIRS as README.md gives them and
# no session bus: Gwenview, on a virtual X screen (Xvfb), shows the sample, named
# .pic and renamed .dat, pixel for pixel as `tovix .q0 -x` converts it (a
# screenshot, `import -window root`); KIO's PreviewJob, which makes Dolphin's
# thumbnails, makes one of it with the picture's colours (kio_thumbnail.cpp, built
# here). By hand only (`make test-kde`): Gwenview and KIO's thumbnailer bring some
# 260 packages, which CI does without. Skipped (77) without them.
#
# Usage: kde_programs_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
for tool in Xvfb gwenview import python3 pkg-config c++; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
[ -f /usr/include/KF5/KIOWidgets/KIO/PreviewJob ] || { echo "libkf5kio-dev is not installed: skipped"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "kde_programs: $*"
  [ -f "$work/gwenview.log" ] && sed 's/^/gwenview: /' "$work/gwenview.log" | tail -n 20
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the install failed"; }
plugins=$(find "$prefix" -path '*qt5/plugins/imageformats/tovix_x68kpic.so' | head -n 1)
[ -n "$plugins" ] || fail "no Qt 5 plugin was installed"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_PLUGIN_PATH=${plugins%/imageformats/*}
export XDG_DATA_DIRS=$prefix/share:/usr/local/share:/usr/share
unset DBUS_SESSION_BUS_ADDRESS

cd "$work" || exit 1
cp "$source/samples/sample.pic" SAMPLE.PIC
cp SAMPLE.PIC renamed.dat
LC_ALL=C "$build/tovix" .q0 -x SAMPLE.PIC >/dev/null || fail "tovix .q0 -x failed"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$work/display")"
for picture in SAMPLE.PIC renamed.dat; do
  gwenview "$work/$picture" >"$work/gwenview.log" 2>&1 &
  viewer=$!
  pids+=("$viewer")
  shown=no
  for _ in $(seq 60); do
    sleep 0.5
    kill -0 "$viewer" 2>/dev/null || fail "gwenview ended"
    import -window root -depth 8 "ppm:$work/shot.ppm" 2>/dev/null || continue
    if python3 "$source/tests/pixbuf/screen_shows.py" "$work/shot.ppm" SAMPLE.Q0 342 192 >/dev/null; then
      shown=yes
      break
    fi
  done
  kill "$viewer"
  wait "$viewer" 2>/dev/null
  [ "$shown" = yes ] || fail "no screenshot in 30 seconds showed $picture in Gwenview"
  echo "kde_programs: Gwenview shows $picture as tovix -x converts it"
done

# KF5's headers and Qt 5's, as Debian lays them out.
kf5=/usr/include/KF5
c++ -std=c++17 -fPIC "$source/tests/qt/kio_thumbnail.cpp" -o "$work/kio_thumbnail" \
  -I/usr/lib/x86_64-linux-gnu/qt5/mkspecs/linux-g++ -I$kf5 -I$kf5/KIOWidgets -I$kf5/KIOCore -I$kf5/KCoreAddons \
  -I$kf5/KService $(pkg-config --cflags --libs Qt5Widgets) -lKF5KIOWidgets -lKF5KIOCore -lKF5CoreAddons \
  -lKF5Service || fail "kio_thumbnail does not build"
QT_QPA_PLATFORM=offscreen "$work/kio_thumbnail" "$work/renamed.dat" "$work/thumbnail.png" 2>"$work/kio.log" ||
  { tail -n 20 "$work/kio.log"; fail "KIO made no thumbnail of the picture"; }
echo "kde_programs: KIO's thumbnailer, without a session bus, makes a thumbnail of the picture"
