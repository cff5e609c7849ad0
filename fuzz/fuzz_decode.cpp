// Fuzz target: show the header of a PIC file as -i does (the small input buffer),
// then open and decode it into a sink that reads every word of every line it is
// handed (the sanitizers catch a short line) and counts the lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/header_report.h"
#include "fuzz_support.h"
#include "pic/bit_reader.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"

namespace {

struct LineSink {
    int width;
    int lines;
    uint32_t checksum;
};

void takeLine(void* context, const PixelWord* line) {
    LineSink& sink = *static_cast<LineSink*>(context);
    for (int x = 0; x < sink.width; ++x) sink.checksum += line[x];
    ++sink.lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string path = writeScratchFile("in.pic", data, size);
    resetOverrun();
    try {
        showHeader(path.c_str());
    } catch (const ProgramEnded&) {
        // The header report ends the run the same ways as the open.
    }
    resetOverrun();
    try {
        std::unique_ptr<PicImage> picture = openPic(path.c_str(), 0);
        if (!picture) return 0;
        // Claims beyond a few megapixels are valid but only slow the search down.
        if (static_cast<long>(picture->width) * picture->height > (1L << 22)) {
            closePic(std::move(picture));
            return 0;
        }
        LineSink sink{picture->outWidth, 0, 0};
        int expected = picture->typeWord == 0x0021 ? picture->lines * 2 : picture->lines;
        decodePicture(*picture, &sink, takeLine);
        if (sink.lines > (expected > 0 ? expected : 0)) std::abort();
        closePic(std::move(picture));
    } catch (const ProgramEnded&) {
        // A second read past the end, an unusable depth or palette: the program's
        // own end with status 1.
    }
    return 0;
}
