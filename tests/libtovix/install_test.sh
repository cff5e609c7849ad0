#!/usr/bin/env bash
# libtovix as installed: `cmake --install` into a scratch prefix gives the header,
# the shared library (SONAME libtovix.so.1, exporting only tovix_ names), the static
# one and tovix.pc; the example client examples/pic2ppm.c, built as C and as C++
# with pkg-config from what was installed alone, decodes the sample to the
# converter's Q0 bytes, dynamically and statically. Skipped (77) without pkg-config.
set -euo pipefail
build=$1 source=$2 extra=${3:-}  # extra: flags the clients need too (a sanitized build's)
command -v pkg-config >/dev/null || { echo "pkg-config is not installed: skipped"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name libtovix.so.1 -printf '%h\n' | head -n 1)
[ -n "$libdir" ] || { echo "no libtovix.so.1 was installed"; exit 1; }
[ -f "$prefix/include/tovix.h" ] || { echo "no tovix.h was installed"; exit 1; }
[ -f "$libdir/libtovix.a" ] || { echo "no libtovix.a was installed"; exit 1; }

soname=$(objdump -p "$libdir/libtovix.so.1" | awk '/SONAME/ {print $2}')
[ "$soname" = "libtovix.so.1" ] || { echo "SONAME is $soname"; exit 1; }
others=$(nm -D --defined-only "$libdir/libtovix.so.1" | awk '{print $3}' | grep -v '^tovix_' | grep -v '^TOVIX_1$' || true)
[ -z "$others" ] || { echo "the library exports more than tovix_ names:"; echo "$others" | head; exit 1; }

export PKG_CONFIG_PATH="$libdir/pkgconfig"
work=$prefix/work
mkdir -p "$work"
cp "$source/samples/sample.pic" "$work/P.PIC"
(cd "$work" && LC_ALL=C "$build/tovix" .q0 P.PIC >/dev/null)

example=$source/examples/pic2ppm.c
cc -std=c99 -Wall -Wextra -Werror $extra $(pkg-config --cflags tovix) "$example" -o "$work/client-c" $(pkg-config --libs tovix)
c++ -std=c++17 -Wall -Wextra -Werror $extra -x c++ $(pkg-config --cflags tovix) "$example" -o "$work/client-cxx" \
  $(pkg-config --libs tovix)
# The archive, then what it needs as tovix.pc names it (libpng and zlib, the C++ library).
private=$(pkg-config --libs-only-l --static tovix | sed 's/-ltovix\b//')
cc -std=c99 -Wall -Wextra -Werror $extra $(pkg-config --cflags tovix) "$example" -o "$work/client-static" \
  "$libdir/libtovix.a" $(pkg-config --libs-only-other --static tovix) $private
for client in client-c client-cxx client-static; do
  LD_LIBRARY_PATH="$libdir" "$work/$client" "$work/P.PIC" "$work/$client.ppm"
  # The PPM header is three lines: P6, the size and 255; the rows follow it.
  header_bytes=$(head -n 3 "$work/$client.ppm" | wc -c)
  tail -c +"$((header_bytes + 1))" "$work/$client.ppm" >"$work/$client.rgb"
  cmp "$work/$client.rgb" "$work/P.Q0" || { echo "$client: the rows differ from the Q0 output"; exit 1; }
done
# One version: the installed header's numbers, tovix_version() and tovix.pc's agree.
cat >"$work/version.c" <<'C'
#include <stdio.h>
#include <tovix.h>
int main(void) {
    printf("%d.%d.%d %s\n", TOVIX_VERSION_MAJOR, TOVIX_VERSION_MINOR, TOVIX_VERSION_PATCH, tovix_version());
    return 0;
}
C
cc -std=c99 -Wall -Wextra -Werror $extra $(pkg-config --cflags tovix) "$work/version.c" -o "$work/version" \
  $(pkg-config --libs tovix)
read -r header library < <(LD_LIBRARY_PATH="$libdir" "$work/version")
package=$(pkg-config --modversion tovix)
[ "$header" = "$library" ] && [ "$package" = "$library" ] ||
  { echo "versions differ: tovix.h $header, tovix_version() $library, tovix.pc $package"; exit 1; }
echo "installed libtovix: header, libraries and tovix.pc (version $library); pic2ppm as C, C++ and static agrees with the converter"
