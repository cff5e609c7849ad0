// Writes the fixture pictures of the tests (tests/support/fixture_pictures.h) into
// a directory, one NAME.pic each, for the tests that run outside the C++ test
// programs (the web page's), and beside them a header that claims 16383 x 16383
// pixels for a few bytes of data, which a host must refuse before it asks for
// memory of that size. Every other picture is one the converter reads or refuses
// as its row says.
//
// Usage: tovix_write_fixture_pictures DIR
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/fixture_pictures.h"
#include "support/pic_header.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    std::size_t written = 0;
    auto write = [&](const std::string& name, const std::string& bytes) {
        if (!writeFileBytes(dir + "/" + name, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
            return false;
        }
        ++written;
        return true;
    };
    for (const FixturePicture& fixture : fixturePictures())
        if (!write(fixture.name, fixture.bytes)) return 1;
    // An X68000 picture of 16 bits a pixel, 16383 x 16383, and 64 bytes of data.
    if (!write("claims_16383x16383.pic", picHeader("hostile", 0x0000, 16, 16383, 16383) + std::string(64, '\xFF')))
        return 1;
    std::printf("%zu pictures in %s\n", written, dir.c_str());
    return 0;
}
