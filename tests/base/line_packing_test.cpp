// The line packings: every width from 0 to 40 (groups of four pixels packed by
// shuffles where the processor has them, groups of eight, and the pixels left over)
// against the bytes each pixel should give, in order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/line_packing.h"

namespace {

std::vector<PixelWord> randomLine(int width, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<PixelWord> line;
    for (int i = 0; i < width; ++i) line.push_back(static_cast<PixelWord>(random()));
    return line;
}

TEST(LinePacking, ThreeBytePackingsKeepEveryPixelsBytesInOrder) {
    for (int width = 0; width <= 40; ++width) {
        SCOPED_TRACE(width);
        std::vector<PixelWord> line = randomLine(width, 7u + width);
        std::vector<uint8_t> rgb, bgr;
        for (PixelWord p : line) {
            rgb.insert(rgb.end(), {redOf(p), greenOf(p), blueOf(p)});
            bgr.insert(bgr.end(), {blueOf(p), greenOf(p), redOf(p)});
        }
        // One guard byte past the packed ones must stay as it was.
        std::vector<uint8_t> out(3 * width + 1, 0xA5);
        EXPECT_EQ(packRgb(out.data(), line.data(), width), out.data() + 3 * width);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), rgb);
        EXPECT_EQ(out.back(), 0xA5);
        EXPECT_EQ(packBgr(out.data(), line.data(), width), out.data() + 3 * width);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), bgr);
        EXPECT_EQ(out.back(), 0xA5);
    }
}

TEST(LinePacking, IndicesTakeTheTopByte) {
    std::vector<PixelWord> line = randomLine(11, 3);
    std::vector<uint8_t> out(12, 0xA5);
    EXPECT_EQ(packIndices(out.data(), line.data(), 11), out.data() + 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(out[i], line[i] >> 24) << i;
    EXPECT_EQ(out[11], 0xA5);
}

}  // namespace
