// Fuzz target: libtovix's reader calls. The first two bytes seed the sizes of the
// pieces a host hands over (1 to 4096 bytes, and whether it waits between them);
// the rest is the file. The rows, how they ended and how the picture finished must
// be those of the whole file in memory; with the second byte odd, the same holds
// for the PNG file of tovix_write_png (the reader's decoder told the file's size).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tovix.h"

namespace {

struct Outcome {
    int open = 0, end = 0, finish = 0;
    std::string rgb;
    bool operator==(const Outcome&) const = default;
};

struct Feed {
    const uint8_t* data = nullptr;
    std::size_t size = 0, at = 0, come = 0;
    std::minstd_rand random;
    bool waits = false;
};

ptrdiff_t feedRead(void* user, void* buffer, std::size_t size) {
    Feed& f = *static_cast<Feed*>(user);
    const std::size_t end = f.waits ? f.come : f.size;
    if (f.at == end) return end < f.size ? TOVIX_READ_WAIT : 0;
    std::size_t n = std::min({size, end - f.at, static_cast<std::size_t>(1 + f.random() % 4096)});
    std::memcpy(buffer, f.data + f.at, n);
    f.at += n;
    return static_cast<ptrdiff_t>(n);
}

// The next piece comes; false once the whole file has.
bool moreComes(Feed& f) {
    if (f.come == f.size) return false;
    f.come = std::min(f.size, f.come + static_cast<std::size_t>(1 + f.random() % 4096));
    return true;
}

void takeRows(tovix_decoder* decoder, Outcome& out, Feed* feed) {
    tovix_info info;
    tovix_get_info(decoder, &info);
    std::string row(std::size_t{info.width} * 3, '\0');
    int result;
    while ((result = tovix_decode_row(decoder, reinterpret_cast<uint8_t*>(row.data()), row.size())) == TOVIX_OK ||
           (result == TOVIX_NEED_MORE && feed != nullptr && moreComes(*feed))) {
        if (result == TOVIX_OK) out.rgb += row;
    }
    out.end = result;
    out.finish = tovix_finish(decoder);
    tovix_close(decoder);
}

int takeBytes(void* user, const void* data, std::size_t size) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return 0;
}

void takePng(tovix_decoder* decoder, Outcome& out, Feed* feed, std::size_t codedSize) {
    int result;
    while ((result = tovix_write_png(decoder, codedSize, takeBytes, &out.rgb)) == TOVIX_NEED_MORE && feed != nullptr &&
           moreComes(*feed)) {
    }
    out.end = result;
    out.finish = tovix_finish(decoder);
    tovix_close(decoder);
    // What went to write before a failure is no PNG, and how much of it went depends
    // on how far the deflating threads had come: only the results are compared then.
    if (result != TOVIX_OK) out.rgb.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool png = (data[1] & 1) != 0;
    Outcome whole;
    tovix_decoder* decoder = tovix_open_memory(data + 2, size - 2, &whole.open);
    if (decoder != nullptr) {
        tovix_info info;
        tovix_get_info(decoder, &info);
        // Larger pictures are valid but only slow the search down.
        if (uint64_t{info.width} * info.height > (1u << 20)) {
            tovix_close(decoder);
            return 0;
        }
        if (png) takePng(decoder, whole, nullptr, 0);
        else takeRows(decoder, whole, nullptr);
    }
    Feed feed;
    feed.data = data + 2;
    feed.size = size - 2;
    feed.random.seed(data[0] | data[1] << 8);
    feed.waits = (data[0] & 1) != 0;
    Outcome pieces;
    do {
        feed.at = 0;
        decoder = tovix_open_reader(feedRead, &feed, nullptr, &pieces.open);
    } while (pieces.open == TOVIX_NEED_MORE && moreComes(feed));
    if (decoder != nullptr && png) takePng(decoder, pieces, &feed, size - 2);
    else if (decoder != nullptr) takeRows(decoder, pieces, &feed);
    if (!(pieces == whole)) std::abort();
    return 0;
}
