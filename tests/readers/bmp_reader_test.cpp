// The BMP reader on byte fixtures: every bit count, both row directions, the OS/2
// header, the resolution, and the files it refuses.
#include <gtest/gtest.h>

#include "readers/raster_fixture.h"

namespace {

// Each entry is blue, green, red and a spare byte, hence the reversed order against the colours at
// right. Three entries make 2 the highest valid index; the refusal test uses 3 to step past it.
const std::vector<uint8_t> kTable = {30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0};  // (10,20,30) (40,50,60) (70,80,90)

TEST(BmpReader, ReadsEveryBitCountInBothDirections) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> rgb;       // expected, top row first
        // One per pixel in the same order as rgb; empty for 24 bits, where the pixels hold their
        // colours themselves.
        std::vector<uint8_t> indices;
    };
    // Rows are padded to 4 bytes, and a positive height stores the bottom row first. In the 1-bit
    // case 0xA0 (101) is therefore the bottom row and 0x40 (010) the top one, giving 0 1 0 then 1
    // 0 1. A negative height stores the top row first: 0x01 0x20 gives 0 1 2 at the top.
    const Case cases[] = {
        {"1 bit, bottom-up", bmp(3, 2, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}),
         {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}, {0, 1, 0, 1, 0, 1}},
        {"4 bits, top-down", bmp(3, -2, 4, kTable, {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0}),
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 70, 80, 90, 40, 50, 60, 10, 20, 30}, {0, 1, 2, 2, 1, 0}},
        // A colour table of 3 entries of the 256 it could have.
        {"8 bits, bottom-up", bmp(1, 2, 8, kTable, {2, 0, 0, 0, 1, 0, 0, 0}), {40, 50, 60, 70, 80, 90}, {1, 2}},
        {"24 bits, bottom-up with padding", bmp(1, 2, 24, {}, {3, 2, 1, 0, 6, 5, 4, 0}), {4, 5, 6, 1, 2, 3}, {}},
        {"24 bits, top-down", bmp(2, -1, 24, {}, {3, 2, 1, 6, 5, 4, 0, 0}), {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        ReadResult result = readBytes(c.file, image);
        // A failed read ends the whole test here, as the checks below need a filled image; the
        // trace names the case.
        ASSERT_EQ(result.problem, ReadProblem::none) << result.detail;
        EXPECT_STREQ(result.format, "BMP");
        EXPECT_EQ(image.rgb, c.rgb);
        EXPECT_EQ(image.indices, c.indices);
        EXPECT_EQ(image.indexBits, c.indices.empty() ? 0 : c.file[28]);  // the bit count
        EXPECT_FALSE(image.hasAspect);
    }
}

// This header has 16-bit sizes and 3-byte colour entries without the spare byte. The row byte 0x40
// starts with bits 0 and 1, so the two pixels take the first and second entry.
TEST(BmpReader, ReadsTheOs2Header) {
    std::vector<uint8_t> out{'B', 'M'};
    le32(out, 0);
    le32(out, 0);
    le32(out, 14 + 12 + 6);  // 10: pixels after the header and two 3-byte entries
    le32(out, 12);           // 14: header size
    le16(out, 2);            // 18: width
    le16(out, 1);            // 20: height
    le16(out, 1);            // 22: planes
    le16(out, 1);            // 24: bits
    for (uint8_t b : {3, 2, 1, 6, 5, 4}) out.push_back(b);  // entries: (1,2,3), (4,5,6)
    for (uint8_t b : {0x40, 0, 0, 0}) out.push_back(b);     // the row
    RasterImage image;
    ASSERT_EQ(readBytes(out, image).problem, ReadProblem::none);
    EXPECT_EQ(image.rgb, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(BmpReader, TheResolutionGivesTheAspect) {
    // Density is the inverse of pixel size, so the ratio turns over: 5200 / 3600 reduces by 400 to
    // 13 / 9.
    RasterImage image;
    // As tovix writes a 13:9 picture: 3600 pixels a metre across, 5200 down.
    ASSERT_EQ(readBytes(bmp(1, 1, 24, {}, {0, 0, 0, 0}, 0, 3600, 5200), image).problem, ReadProblem::none);
    EXPECT_TRUE(image.hasAspect);
    EXPECT_EQ(image.aspectX, 13);
    EXPECT_EQ(image.aspectY, 9);
    // Cleared so that the aspect of the first read can't satisfy the checks on the second.
    image = RasterImage{};
    ASSERT_EQ(readBytes(bmp(1, 1, 24, {}, {0, 0, 0, 0}, 0, 2835, 2835), image).problem, ReadProblem::none);
    EXPECT_TRUE(image.hasAspect);
    EXPECT_EQ(image.aspectX, 1);
    EXPECT_EQ(image.aspectY, 1);
}

TEST(BmpReader, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        ReadProblem problem;
    };
    // Four pixels of 3 bytes fill a 12-byte row without padding, so 48 bytes are exact and
    // dropping one leaves the last row short.
    std::vector<uint8_t> cut = bmp(4, 4, 24, {}, std::vector<uint8_t>(48, 0));
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> headerCut = bmp(1, 1, 24, {}, {0, 0, 0, 0});
    // Keeps the header just through the bit count at 28 and 29.
    headerCut.resize(30);
    std::vector<uint8_t> pixelsInHeader = bmp(1, 1, 24, {}, {0, 0, 0, 0});
    pixelsInHeader[10] = 2;  // the pixels' offset: inside the file header
    std::vector<uint8_t> pixelsInTable = bmp(1, 1, 8, kTable, {0, 0, 0, 0});
    // One entry is 4 bytes, so the pixels would start where the third entry does.
    pixelsInTable[10] = static_cast<uint8_t>(pixelsInTable[10] - 4);  // the last entry of the table
    // The 16384-wide case carries no pixel data yet expects tooLarge, so the width has to be
    // judged before the data's length.
    const Case cases[] = {
        {"rows cut short", cut, ReadProblem::truncated},
        {"header cut short", headerCut, ReadProblem::truncated},
        {"pixels inside the headers", pixelsInHeader, ReadProblem::damaged},
        {"pixels inside the colour table", pixelsInTable, ReadProblem::damaged},
        {"run-length compressed", bmp(1, 1, 8, kTable, {0, 0, 0, 0}, 1), ReadProblem::unsupported},
        {"16 bits", bmp(1, 1, 16, {}, {0, 0, 0, 0}), ReadProblem::unsupported},
        {"an index past the table", bmp(1, 1, 8, kTable, {3, 0, 0, 0}), ReadProblem::damaged},
        {"no pixels", bmp(0, 1, 24, {}, {}), ReadProblem::damaged},
        {"too wide for a PIC", bmp(16384, 1, 24, {}, {}), ReadProblem::tooLarge},
        {"not a picture", {'B', 'X', 1, 2, 3}, ReadProblem::unknownFormat},
        {"nothing at all", {}, ReadProblem::unknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        EXPECT_EQ(readBytes(c.file, image).problem, c.problem);
    }
}

}  // namespace
