// Fuzz target: show the header of a PIC file as -i does (the small input buffer),
// then open and decode it into a sink that reads every word of every line it is
// handed (the sanitizers catch a short line) and counts the lines. The decoder never
// ends the process: a picture it cannot finish comes back with its result, and one
// it finishes has handed on every line it has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <vector>

#include "cli/header_report.h"
#include "cli/program_events.h"
#include "fuzz_support.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "tovix.h"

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
    resetReadsPastEnd();
    try {
        showHeader(path.c_str(), RunOptions{});
    } catch (const ProgramEnded&) {
        // The header report ends the run on the same results as a conversion.
    }
    // The decoding is allowed one read past the end, as the first file of a run.
    PicOpenOptions options;
    options.events = programEvents();
    PicResult result = PicResult::ok;
    std::unique_ptr<PicImage> picture = openPic(path.c_str(), options, result);
    if (!picture) return 0;
    // Claims beyond a few megapixels are valid but only slow the search down.
    if (static_cast<long>(picture->width) * picture->height > (1L << 22)) {
        closePic(std::move(picture));
        return 0;
    }
    LineSink sink{picture->width, 0, 0};
    result = decodePicture(*picture, &sink, takeLine);
    // A shortage of memory lowers the lines; every one that is left comes when the
    // decoding ends well, and never more.
    int perLine = picture->typeWord == 0x0021 ? 2 : 1;
    int expected = picture->width > 0 && picture->lines > 0 ? picture->lines * perLine : 0;
    if (sink.lines > expected || (result == PicResult::ok && sink.lines != expected)) std::abort();
    if (result == PicResult::truncated && !picture->in.failed) std::abort();
    closePic(std::move(picture));

    // The library reads the same bytes from memory, widened as -x widens them, to
    // its end; when the decoder above came through, so does the library, with as
    // many stored rows.
    int error = 0;
    tovix_decoder* decoder = tovix_open_memory(data, size, &error);
    if (decoder == nullptr) return 0;
    tovix_set_widening(decoder, 3);
    tovix_info info;
    if (tovix_get_info(decoder, &info) != TOVIX_OK) std::abort();
    std::vector<uint8_t> row(static_cast<std::size_t>(info.width) * 3);
    uint32_t rows = 0;
    while ((error = tovix_decode_row(decoder, row.data(), row.size())) == TOVIX_OK) ++rows;
    if (rows > info.height) std::abort();
    if (result == PicResult::ok && (error != TOVIX_DONE || rows != info.height)) std::abort();
    tovix_close(decoder);
    return 0;
}
