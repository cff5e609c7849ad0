// tovix-thumbnailer -s SIZE INPUT OUTPUT: the thumbnail of a PIC picture, as file
// managers ask thumbnailers for one (INPUT a path or a file URI).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "thumbnailer/thumbnail.h"

namespace {

int usage() {
    std::fputs("usage: tovix-thumbnailer -s SIZE INPUT OUTPUT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0) return usage();
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || size < 1 || size > 16383) return usage();
    const std::string input = pathOfUri(argv[3]);
    if (input.empty()) {
        std::fprintf(stderr, "tovix-thumbnailer: %s: not a local file\n", argv[3]);
        return 1;
    }
    const ThumbnailResult result = makeThumbnail(input, argv[4], static_cast<int>(size));
    if (result.done) return 0;
    std::fprintf(stderr, "tovix-thumbnailer: %s: %s\n", input.c_str(), result.reason.c_str());
    return 1;
}
