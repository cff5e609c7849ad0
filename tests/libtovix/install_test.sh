#!/usr/bin/env bash
# libtovix as installed: `cmake --install` into a scratch prefix gives the header,
# the shared library (SONAME libtovix.so.1, exporting only tovix_ names), the static
# one and tovix.pc; a C and a C++ client built with pkg-config from what was
# installed alone decode the sample to the converter's Q0 bytes, dynamically and
# statically. Skipped (77) without pkg-config.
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
cat >"$work/client.c" <<'CLIENT'
#include <stdio.h>
#include <stdlib.h>
#include <tovix.h>
int main(int argc, char **argv) {
    int error = 0;
    tovix_decoder *decoder = tovix_open_file(argv[1], &error);
    if (decoder == NULL) { fprintf(stderr, "%s\n", tovix_strerror(error)); return 1; }
    tovix_info info;
    if (tovix_get_info(decoder, &info) != TOVIX_OK) return 1;
    size_t size = (size_t)info.width * 3;
    unsigned char *row = (unsigned char *)malloc(size);
    FILE *out = fopen(argv[2], "wb");
    while ((error = tovix_decode_row(decoder, row, size)) == TOVIX_OK) fwrite(row, 1, size, out);
    fclose(out);
    free(row);
    tovix_close(decoder);
    (void)argc;
    return error == TOVIX_DONE ? 0 : 1;
}
CLIENT
cp "$work/client.c" "$work/client.cpp"
cp "$source/samples/sample.pic" "$work/P.PIC"
(cd "$work" && LC_ALL=C "$build/tovix" .q0 P.PIC >/dev/null)

cc -std=c99 -Wall -Wextra -Werror $extra $(pkg-config --cflags tovix) "$work/client.c" -o "$work/client-c" $(pkg-config --libs tovix)
c++ -std=c++17 -Wall -Wextra -Werror $extra -x c++ $(pkg-config --cflags tovix) "$work/client.cpp" -o "$work/client-cxx" $(pkg-config --libs tovix)
cc -std=c99 -Wall -Wextra -Werror $extra $(pkg-config --cflags tovix) "$work/client.c" -o "$work/client-static" \
  "$libdir/libtovix.a" $(pkg-config --libs-only-other --static tovix) -lstdc++
for client in client-c client-cxx client-static; do
  LD_LIBRARY_PATH="$libdir" "$work/$client" "$work/P.PIC" "$work/$client.rgb"
  cmp "$work/$client.rgb" "$work/P.Q0" || { echo "$client: the rows differ from the Q0 output"; exit 1; }
done
echo "installed libtovix: header, libraries and tovix.pc; C, C++ and static clients agree with the converter"
