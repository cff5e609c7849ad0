// The BMP writer: headers, colour tables with and without a palette, row strides
// and padding, the bottom-up placement of the lines, and pictures that get fewer or
// more lines than their height.
#include "writers/bmp_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

// The bytes of one stored row, padding included, made from the pixel words.
std::string storedRow(const std::vector<PixelWord>& line, int depth, std::size_t stride) {
    std::string bytes;
    for (std::size_t x = 0; x < line.size(); ++x) {
        PixelWord p = line[x];
        if (depth == 24) {
            bytes += static_cast<char>(blueOf(p));
            bytes += static_cast<char>(greenOf(p));
            bytes += static_cast<char>(redOf(p));
        } else if (depth == 8) {
            bytes += static_cast<char>(indexOf(p));
        } else if (x % 2 == 0) {
            bytes += static_cast<char>((indexOf(p) & 0x0F) << 4);
        } else {
            bytes.back() = static_cast<char>(bytes.back() | (indexOf(p) & 0x0F));
        }
    }
    bytes.resize(stride, '\0');
    return bytes;
}

struct Written {
    std::string file;
    std::vector<bool> taken;       // what writeBmpLine gave for each line
    std::vector<long> rowOffsets;  // where the next row would go after each line
};

// Writes `lines` test lines into a picture of the given height; every line and the
// close must succeed.
Written writeBmp(const TempDir& dir, WriterSetup args, int lines, int colours = 256) {
    std::string name = dir.file("OUT.BMP");
    args.target.name = name.c_str();
    Written result;
    std::unique_ptr<BmpWriter> writer = openTyped<openBmp>(args);
    EXPECT_NE(writer, nullptr);
    if (!writer) return result;
    for (int y = 0; y < lines; ++y) {
        result.taken.push_back(writeBmpLine(*writer, testLine(args.rows.width, y, colours).data()));
        result.rowOffsets.push_back(writer->rowOffset);
    }
    EXPECT_EQ(closeBmp(std::move(writer)), OutputResult::done);
    result.file = dir.read("OUT.BMP");
    return result;
}

struct LayoutCase {
    int16_t depth;
    int16_t width;
    uint32_t stride;
    uint32_t dataOffset;
    bool lastMoveFails;  // the stride is larger than the data offset: no move after the last line
};

TEST(BmpWriter, RowsAreStoredBottomUpWithZeroPadding) {
    const LayoutCase cases[] = {
        {24, 1, 4, 54, false},     // 3 bytes and one zero
        {24, 4, 12, 54, false},    // no padding
        {24, 19, 60, 54, true},    // 57 bytes and three zeros; no move after the last line
        {4, 7, 4, 118, false},     // 4 packed bytes, no padding
        {4, 9, 8, 118, false},     // 5 packed bytes and three zeros
        {4, 1, 4, 118, false},
        {8, 7, 8, 1078, false},
        {8, 9, 12, 1078, false},
        {8, 1200, 1200, 1078, true},
    };
    const int height = 3;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " width " + std::to_string(c.width));
        int colours = c.depth == 24 ? 256 : 1 << c.depth;
        std::vector<uint8_t> palette = testPalette(colours);
        TempDir dir;
        WriterSetup args;
        args.rows.depth = c.depth;
        args.rows.width = c.width;
        args.rows.height = height;
        args.facts.dpiX = 100;  // 4000 pixels per metre
        args.facts.dpiY = 150;  // 6000
        args.rows.palette = palette.data();
        Written w = writeBmp(dir, args, height, colours);
        const std::string& f = w.file;

        EXPECT_EQ(f.substr(0, 2), "BM");                            // signature
        EXPECT_EQ(le32(f, 2), c.dataOffset + height * c.stride);   // file size
        EXPECT_EQ(le32(f, 6), 0u);                                  // reserved
        EXPECT_EQ(le32(f, 10), c.dataOffset);                       // data offset
        EXPECT_EQ(le32(f, 14), 40u);                                // information header size
        EXPECT_EQ(le32(f, 18), static_cast<uint32_t>(c.width));    // width
        EXPECT_EQ(le32(f, 22), static_cast<uint32_t>(height));     // height, positive: bottom-up
        EXPECT_EQ(le16(f, 26), 1u);                                 // planes
        EXPECT_EQ(le16(f, 28), static_cast<uint32_t>(c.depth));    // bits per pixel
        EXPECT_EQ(le32(f, 30), 0u);                                 // compression
        EXPECT_EQ(le32(f, 34), 0u);                                 // image size
        EXPECT_EQ(le32(f, 38), 4000u);                              // horizontal pixels per metre
        EXPECT_EQ(le32(f, 42), 6000u);                              // vertical pixels per metre
        uint32_t used = c.depth == 24 ? 0u : static_cast<uint32_t>(colours);
        EXPECT_EQ(le32(f, 46), used);                               // colours used
        EXPECT_EQ(le32(f, 50), used);                               // important colours
        for (uint32_t i = 0; i < used; ++i) {
            ASSERT_EQ(f.substr(54 + 4 * i, 4),
                      std::string({static_cast<char>(palette[i * 3 + 2]), static_cast<char>(palette[i * 3 + 1]),
                                   static_cast<char>(palette[i * 3]), '\0'}))
                << "colour " << i;
        }
        ASSERT_EQ(f.size(), c.dataOffset + height * c.stride);
        // The first line received sits at the highest row offset, the last at the data offset.
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(f.substr(c.dataOffset + (height - 1 - y) * c.stride, c.stride),
                      storedRow(testLine(c.width, y, colours), c.depth, c.stride))
                << "line " << y;
        // Every line is taken and moves one row back, but the last one, which would
        // move before the start of the file when a row is longer than the headers:
        // then the position stays at the first row.
        ASSERT_EQ(w.taken, std::vector<bool>(height, true));
        ASSERT_EQ(w.rowOffsets.size(), static_cast<std::size_t>(height));
        EXPECT_EQ(w.rowOffsets[0], static_cast<long>(c.dataOffset + c.stride));
        EXPECT_EQ(w.rowOffsets[1], static_cast<long>(c.dataOffset));
        EXPECT_EQ(w.rowOffsets[2], c.lastMoveFails ? static_cast<long>(c.dataOffset)
                                                   : static_cast<long>(c.dataOffset) - static_cast<long>(c.stride));
    }
}

TEST(BmpWriter, TwoByTwoRgbFile) {
    TempDir dir;
    WriterSetup args;
    args.rows.depth = 24;
    args.rows.width = 2;
    args.rows.height = 2;
    args.facts.dpiX = 100;  // 4000 pixels per metre
    args.facts.dpiY = 100;
    Written w = writeBmp(dir, args, 2);
    std::string expected = hexBytes(
        "42 4D  46 00 00 00  00 00 00 00  36 00 00 00"         // "BM", size 70, reserved, data at 54
        "28 00 00 00  02 00 00 00  02 00 00 00  01 00  18 00"  // header size 40, 2 x 2, 1 plane, 24 bits
        "00 00 00 00  00 00 00 00  A0 0F 00 00  A0 0F 00 00"   // no compression, 4000 pixels per metre
        "00 00 00 00  00 00 00 00");                          // no colour table
    std::vector<PixelWord> first = testLine(2, 0), second = testLine(2, 1);
    for (const std::vector<PixelWord>* line : {&second, &first})  // bottom row first
        for (PixelWord p : *line) expected += {static_cast<char>(blueOf(p)), static_cast<char>(greenOf(p)), static_cast<char>(redOf(p))};
    expected.insert(60, 2, '\0');
    expected += std::string(2, '\0');
    EXPECT_EQ(w.file, expected);
}

TEST(BmpWriter, ColourTableWithoutPaletteIsAGreyRamp) {
    for (int16_t depth : {4, 8}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        TempDir dir;
        WriterSetup args;
        args.rows.depth = depth;
        args.rows.width = 4;
        args.rows.height = 1;
        Written w = writeBmp(dir, args, 1);
        int colours = 1 << depth;
        ASSERT_EQ(le32(w.file, 10), 54u + 4 * colours);
        for (int i = 0; i < colours; ++i) {
            uint8_t grey = static_cast<uint8_t>(i * 255 / (colours - 1));
            ASSERT_EQ(w.file.substr(54 + 4 * i, 4), std::string({static_cast<char>(grey), static_cast<char>(grey),
                                                                 static_cast<char>(grey), '\0'}))
                << "colour " << i;
        }
    }
}

TEST(BmpWriter, RowsNoLineReachedHoldZeros) {
    // Lines handed over, in a picture 4 lines high; lines past the height are not
    // written, so the headers stay intact.
    struct Case {
        int lines;
        int writtenRows;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {6, 4}};
    const int height = 4;
    const uint32_t stride = 4, dataOffset = 54;  // 24-bit, width 1
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        TempDir dir;
        WriterSetup args;
        args.rows.depth = 24;
        args.rows.width = 1;
        args.rows.height = height;
        Written w = writeBmp(dir, args, c.lines);
        ASSERT_EQ(w.file.size(), dataOffset + height * stride);
        EXPECT_EQ(w.file.substr(0, 2), "BM");
        EXPECT_EQ(le32(w.file, 10), dataOffset);
        for (int y = 0; y < height; ++y) {
            std::string row = w.file.substr(dataOffset + (height - 1 - y) * stride, stride);
            EXPECT_EQ(row, y < c.writtenRows ? storedRow(testLine(1, y), 24, stride) : std::string(stride, '\0'))
                << "line " << y;
        }
        // A line past the height is no failure: it is taken without being written,
        // and the position does not move.
        ASSERT_EQ(w.taken, std::vector<bool>(static_cast<std::size_t>(c.lines), true));
        for (int y = height; y < c.lines; ++y)
            EXPECT_EQ(w.rowOffsets[static_cast<std::size_t>(y)], w.rowOffsets[height - 1]) << "line " << y;
    }
}

TEST(BmpWriter, LargePaletteFileSize) {
    // 256 colours, 640 x 400: data at 1078, rows of 640 bytes.
    TempDir dir;
    std::vector<uint8_t> palette = testPalette(256);
    WriterSetup args;
    args.rows.depth = 8;
    args.rows.width = 640;
    args.rows.height = 400;
    args.rows.palette = palette.data();
    Written w = writeBmp(dir, args, 400);
    EXPECT_EQ(w.file.size(), 257078u);
    EXPECT_EQ(le32(w.file, 2), 257078u);
    EXPECT_EQ(w.file.substr(1078 + 399 * 640, 640), storedRow(testLine(640, 0), 8, 640));
}

}  // namespace
