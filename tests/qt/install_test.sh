#!/usr/bin/env bash
# The Qt image plugins as `cmake --install` puts them, into PREFIX (made anew): each
# Qt's plugin in that Qt's plugin folder below the prefix, with an RPATH relative
# to its own place ($ORIGIN/...) that finds the installed libtovix.so.1 and nothing
# of the build tree, and the MIME type beside them. The Qt tests then read pictures
# through these plugins (the fixture tovix_qt_install).
#
# Usage: install_test.sh BUILD_DIR PREFIX PLUGIN_DIR...
#   PLUGIN_DIR   a Qt's plugin folder below the prefix (lib/.../qt6/plugins)
set -uo pipefail
build=$(cd "$1" && pwd) prefix=$2
shift 2
fail() { echo "qt_plugins_installed: $*"; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$build/qt-install.log" 2>&1 ||
  { cat "$build/qt-install.log"; fail "cmake --install failed"; }
prefix=$(cd "$prefix" && pwd)
library=$(find "$prefix" -name libtovix.so.1 | head -n 1)
[ -n "$library" ] || fail "no libtovix.so.1 was installed"
[ -f "$prefix/share/mime/packages/tovix.xml" ] || fail "the MIME type was not installed"

for dir in "$@"; do
  plugin=$prefix/$dir/imageformats/tovix_x68kpic.so
  [ -f "$plugin" ] || fail "no plugin at $plugin"
  runpath=$(readelf -d "$plugin" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p; s/.*(RPATH).*\[\(.*\)\]/\1/p')
  case $runpath in
    '$ORIGIN/'*) ;;
    *) fail "$plugin has the run path '$runpath', not one relative to its own place" ;;
  esac
  case $runpath in *"$build"*) fail "$plugin looks into the build tree: $runpath" ;; esac
  # The run path, resolved from the plugin's folder, is the installed library's.
  found=$(cd "$(dirname "$plugin")" && cd "${runpath#\$ORIGIN/}" && pwd)
  [ "$found/libtovix.so.1" -ef "$library" ] || fail "$plugin's run path $runpath leads to $found, not to $library"
  loaded=$(env -u LD_LIBRARY_PATH ldd "$plugin" | awk '$1 == "libtovix.so.1" {print $3}')
  [ "$loaded" -ef "$library" ] || fail "$plugin loads libtovix.so.1 from '$loaded', not $library"
  echo "qt_plugins_installed: $plugin, run path $runpath"
done
