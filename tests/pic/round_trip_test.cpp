// Round trips: pictures of every depth and machine type, written by the test encoder
// and read back by the decoder, come back exactly (each depth's colour mapping
// applied), whether their pixels are noise, few colours or structured shapes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pic/bit_reader.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "lineproc/row_source.h"
#include "support/event_log.h"
#include "support/opened_picture.h"
#include "support/pic_encoder.h"
#include "support/temp_dir.h"

namespace {

// Gathers the rows of one opened picture through collect, so that they can be compared as a whole.
// The width must be set before the first row comes, since a row pointer carries no length; left at
// 0, every row would be stored empty.
struct Collected {
    int width = 0;
    std::vector<std::vector<PixelWord>> lines;
};

// Copies the pixels out, so a stored line no longer depends on the buffer that the row pointer
// leads to.
void collect(void* context, const PixelWord* line) {
    Collected& c = *static_cast<Collected*>(context);
    c.lines.emplace_back(line, line + c.width);
}

// Name, type word, depth and palette bits. The order matters: the second test takes its kind by
// index.
const PicKind kinds[] = {
    {"x68k 4-bit", 0x0000, 4, 8},      {"x68k 8-bit", 0x0000, 8, 8},     {"x68k 12-bit", 0x0000, 12, 8},
    {"x68k 15-bit", 0x0000, 15, 8},    {"x68k 16-bit", 0x0000, 16, 8},   {"x68k 24-bit", 0x0000, 24, 8},
    {"m1 16-bit", 0x0001, 16, 8},      {"m1 8-bit, no palette", 0x0001, 8, 8},
    {"m1 mode 2 pairs", 0x0021, 8, 8}, {"m1 mode 1 15-bit", 0x0011, 15, 8},
    {"m2 15-bit", 0x0002, 15, 8},      {"m2 4-bit, no palette", 0x0002, 4, 8},
    {"m3 15-bit", 0x0003, 15, 8},      {"m3 16-bit", 0x0003, 16, 8},     {"m3 24-bit", 0x0003, 24, 8},
    {"m15 4-bit, 3-bit palette", 0x000F, 4, 3}, {"m15 8-bit, 6-bit palette", 0x000F, 8, 6},
    {"m15 8-bit, 8-bit palette", 0x000F, 8, 8}, {"m15 24-bit", 0x000F, 24, 8},
    {"unknown machine 7, 16-bit", 0x0007, 16, 8},
};

// Codes of the picture's reader: up to `colours` distinct ones, laid out by `shape`.
PicPicture makePicture(const PicKind& kind, uint16_t width, uint16_t height, int shape, int colours, uint32_t seed) {
    PicPicture p = pictureOfKind(kind, width, height);
    p.aspectX = 1;
    p.aspectY = 1;
    std::mt19937 random(seed);
    // 16 entries at depth 4 and 256 at depth 8; deeper pictures get none, so the loop below adds
    // nothing for them.
    int entries = kind.depth <= 8 ? (1 << kind.depth) : 0;
    if (kind.typeWord == 0x0000 || kind.typeWord == 0x000F) {
        // The highest palette level: 31 for type word 0, otherwise set by the field width, so 3
        // bits give 7 and 6 bits give 63.
        int top = kind.typeWord == 0 ? 31 : (1 << kind.paletteBits) - 1;
        for (int i = 0; i < entries; ++i)
            p.palette.push_back({uint8_t(random() % (top + 1)), uint8_t(random() % (top + 1)),
                                 uint8_t(random() % (top + 1)), random() % 2 == 0});
    }
    int bits = codeBitsOf(p);
    // Shifting a 32-bit value by 32 is undefined, so that width gets its mask directly; 15 bits
    // give 0x7FFF.
    uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    std::vector<uint32_t> pool;
    // Draws may coincide, above all in shallow kinds: 400 draws of 4 bits give at most 16 codes.
    // At least one colour is needed, because the pool's size is a divisor below.
    for (int i = 0; i < colours; ++i) pool.push_back(static_cast<uint32_t>(random()) & mask);
    for (uint16_t y = 0; y < height; ++y) {
        for (uint16_t x = 0; x < width; ++x) {
            uint32_t pick = 0;
            switch (shape) {
                case 0: pick = static_cast<uint32_t>(random()); break;                    // noise
                case 1: pick = (x / 3 + y / 2); break;                                     // blocks
                case 2: pick = (x + y) / 4; break;                                          // diagonal stripes
                // x - y / 2 can be negative, and so can its remainder, hence the + 5 and second %
                // 5: x 0, y 4 gives -2, then 3, no line; x 1, y 12 gives -5, then 0, a line. Off
                // the lines, the right half takes pick 2 and the left 0.
                case 3: pick = ((x - y / 2) % 5 + 5) % 5 == 0 ? 1 : (x * 2 > width ? 2 : 0); break;  // slanted lines
            }
            p.pixels.push_back(pool[pick % pool.size()]);
        }
    }
    return p;
}

TEST(RoundTrip, EveryDepthAndMachineComesBackExactly) {
    TempDir dir;
    const struct {
        uint16_t width, height;
        int shape, colours;
    } layouts[] = {{1, 5, 0, 3}, {7, 4, 0, 400}, {16, 9, 1, 6}, {33, 17, 2, 5}, {40, 30, 3, 3}, {64, 8, 0, 200}};
    // A fixed start and one step per picture give each its own noise, yet the same pictures in
    // every run.
    uint32_t seed = 1;
    for (const PicKind& kind : kinds) {
        for (const auto& layout : layouts) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << layout.width << "x" << layout.height << " shape "
                                            << layout.shape);
            PicPicture picture = makePicture(kind, layout.width, layout.height, layout.shape, layout.colours, seed++);
            dir.write("rt.pic", encodePic(picture).bytes);
            // A new log for each picture, declared before the image so that it outlives it.
            EventLog events;
            PicOpenOptions options;
            options.events = events.sink();
            // Starts as refused, so the check for ok below shows that the open really set it.
            PicResult opened = PicResult::refused;
            RowSourceOptions rowOptions;
            rowOptions.open = options;
            OpenedRows image = openRowFile(dir.file("rt.pic").c_str(), rowOptions, opened);
            ASSERT_TRUE(image);
            EXPECT_EQ(opened, PicResult::ok);
            Collected sink;
            sink.width = image->width;
            PicResult decoded = PicResult::ok;
            while (const PixelWord* row = nextRow(image.rows, decoded)) collect(&sink, row);
            // A null row ends the loop whatever the cause, so the result is checked before the
            // lines are compared.
            ASSERT_EQ(decoded, PicResult::ok);
            EXPECT_EQ(sink.lines, expectedLines(picture));
            // No pixel may come from the zeros that stand in for data past the end of the file.
            EXPECT_EQ(image->in.overruns, 0);
            // Only a machine the decoder does not know is told: at the open and again
            // where the colour reader is chosen.
            const std::vector<Event> told = kind.typeWord == 0x0007
                                                ? std::vector<Event>{Event::unknownType, Event::unknownType}
                                                : std::vector<Event>{};
            EXPECT_EQ(events.kinds(), told);
        }
    }
}

// The encoder really exercises chains and the cache on structured pictures, so the
// round trip above covers them.
TEST(RoundTrip, StructuredPicturesUseChainsAndCacheHits) {
    // kinds[3] is the 15-bit x68k kind; size, shape and colour count match the 40x30 layout above.
    PicPicture picture = makePicture(kinds[3], 40, 30, 3, 3, 7);
    PicEncoding encoding = encodePic(picture);
    EXPECT_GT(encoding.stats.chainSteps, 20);
    EXPECT_GT(encoding.stats.cacheHits, 5);
}

}  // namespace
