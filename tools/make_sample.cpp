// Writes the bundled sample picture: samples/sample.pic of the source tree, or the
// path given as the only argument.
#include <cstdio>
#include <string>

#include "support/pic_encoder.h"
#include "support/sample_picture.h"

// Encodes one picture in memory, writes it out whole and prints the encoder's counts; returns 1 if
// opening or writing fails.
int main(int argc, char** argv) {
    // The build must define TOVIX_SOURCE_DIR as a string literal, since it is joined to the path
    // at compile time.
    std::string path = argc > 1 ? argv[1] : TOVIX_SOURCE_DIR "/samples/sample.pic";
    PicEncoding encoding = encodePic(samplePicture());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return 1;
    }
    std::size_t written = std::fwrite(encoding.bytes.data(), 1, encoding.bytes.size(), out);
    // fclose is tested first so the file is closed even after a short write, and because buffered
    // bytes may fail only then.
    if (std::fclose(out) != 0 || written != encoding.bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, %d change points, %d chain steps, %d cache hits\n", path.c_str(),
                encoding.bytes.size(), encoding.stats.changePoints, encoding.stats.chainSteps,
                encoding.stats.cacheHits);
    return 0;
}
