// Our TIFF and BMP files read by other programs: libtiff's tools, ImageMagick and
// Pillow must accept every depth, byte order and palette form, odd widths
// included, and see the pixels that were written. A reader that is not installed
// skips its part with a note.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/other_programs.h"
#include "support/temp_dir.h"
#include "writers/bmp_writer.h"
#include "writers/tiff_writer.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

bool haveLibtiffTools() { return onPath("tiffinfo") && onPath("tiffdump") && onPath("tiff2rgba"); }

// What a reader should see: the size and the RGB bytes of every pixel, top line
// first.
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;
};

struct InteropCase {
    const char* format;  // "TIF" or "BMP"
    int16_t depth;
    bool motorola;
    bool palette;
    int16_t width;
};

const InteropCase kCases[] = {
    {"TIF", 24, false, false, 7}, {"TIF", 24, true, false, 7},
    {"TIF", 8, false, true, 7},   {"TIF", 8, true, true, 7},
    {"TIF", 8, false, false, 7},  {"TIF", 8, true, false, 7},
    {"TIF", 4, false, true, 7},   {"TIF", 4, true, true, 7},  // odd: stored 8 wide
    {"TIF", 4, false, false, 6},  {"TIF", 4, true, false, 9},
    {"BMP", 24, false, false, 7}, {"BMP", 24, false, false, 1},
    {"BMP", 8, false, true, 7},   {"BMP", 8, false, false, 5},
    {"BMP", 4, false, true, 7},   {"BMP", 4, false, false, 9},
};
const int kHeight = 5;

std::string caseName(const InteropCase& c) {
    return std::string(c.format) + " depth " + std::to_string(c.depth) + (c.motorola ? " MM" : "") +
           (c.palette ? " palette" : " grey") + " width " + std::to_string(c.width);
}

// Writes the case's picture and gives its path and what a reader should see.
std::string writeCase(const TempDir& dir, const InteropCase& c, Picture& expected) {
    int colours = c.depth == 24 ? 256 : 1 << c.depth;
    std::vector<uint8_t> palette = testPalette(colours);
    bool tiff = std::string(c.format) == "TIF";
    std::string path = dir.file(tiff ? "OUT.TIF" : "OUT.BMP");
    WriterSetup args;
    args.target.name = path.c_str();
    args.rows.depth = c.depth;
    args.rows.width = c.width;
    args.rows.height = kHeight;
    args.rows.palette = c.palette ? palette.data() : nullptr;
    args.target.tiffMotorola = c.motorola;

    // A 16-colour TIFF of odd width is stored one column wider; that column holds
    // colour 0.
    expected.width = tiff && c.depth == 4 && c.width % 2 != 0 ? c.width + 1 : c.width;
    expected.height = kHeight;
    expected.rgb.clear();
    for (int y = 0; y < kHeight; ++y) {
        std::vector<PixelWord> line = testLine(c.width, y, colours);
        line.resize(static_cast<std::size_t>(expected.width), 0);
        for (PixelWord p : line) {
            uint8_t index = indexOf(p);
            if (c.depth == 24) {
                expected.rgb += {static_cast<char>(redOf(p)), static_cast<char>(greenOf(p)), static_cast<char>(blueOf(p))};
            } else if (c.palette) {
                for (int k = 0; k < 3; ++k) expected.rgb += static_cast<char>(palette[index * 3u + k]);
            } else {
                char grey = static_cast<char>(c.depth == 4 ? index * 17 : index);
                expected.rgb += {grey, grey, grey};
            }
        }
    }

    // The odd-width note goes to the args' sink, which hears nothing here.
    if (tiff) {
        std::unique_ptr<TiffWriter> writer = openTyped<openTiff>(args);
        if (!writer) return {};
        for (int y = 0; y < kHeight; ++y) EXPECT_TRUE(writeTiffLine(*writer, testLine(c.width, y, colours).data()));
        if (closeTiff(std::move(writer)) != OutputResult::done) return {};
    } else {
        std::unique_ptr<BmpWriter> writer = openTyped<openBmp>(args);
        if (!writer) return {};
        for (int y = 0; y < kHeight; ++y) EXPECT_TRUE(writeBmpLine(*writer, testLine(c.width, y, colours).data()));
        if (closeBmp(std::move(writer)) != OutputResult::done) return {};
    }
    return path;
}

// Every case written by our writers and read back by another program gives the
// pixels that were written.
void expectEveryFormReadBy(ReadBack (*read)(const std::string&)) {
    for (const InteropCase& c : kCases) {
        SCOPED_TRACE(caseName(c));
        TempDir dir;
        Picture expected;
        std::string path = writeCase(dir, c, expected);
        ASSERT_FALSE(path.empty());
        const ReadBack seen = read(path);
        ASSERT_EQ(seen.status, 0) << seen.err;
        EXPECT_EQ(seen.width, expected.width);
        EXPECT_EQ(seen.height, expected.height);
        EXPECT_EQ(seen.rgb, expected.rgb);
    }
}

TEST(WriterInterop, PillowReadsEveryForm) {
    if (pillowPython().empty()) GTEST_SKIP() << "Pillow is not installed (/usr/bin/python3 -c 'import PIL' fails)";
    expectEveryFormReadBy(readWithPillow);
}

TEST(WriterInterop, ImageMagickReadsEveryForm) {
    if (imageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed (no magick, no convert that is ImageMagick)";
    expectEveryFormReadBy(readWithImageMagick);
}

TEST(WriterInterop, LibtiffToolsReadEveryTiff) {
    if (!haveLibtiffTools()) GTEST_SKIP() << "libtiff's tools are not installed (tiffinfo, tiffdump, tiff2rgba)";
    for (const InteropCase& c : kCases) {
        if (std::string(c.format) != "TIF") continue;
        SCOPED_TRACE(caseName(c));
        TempDir dir;
        Picture expected;
        std::string path = writeCase(dir, c, expected);
        ASSERT_FALSE(path.empty());
        CommandResult dump = runCommand("tiffdump " + shellQuoted(path), ErrorStream::apart);
        EXPECT_EQ(dump.status, 0) << dump.err;
        // -D reads every strip of the picture.
        CommandResult info = runCommand("tiffinfo -D " + shellQuoted(path), ErrorStream::apart);
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("Image Width: " + std::to_string(expected.width) +
                                " Image Length: " + std::to_string(expected.height)),
                  std::string::npos)
            << info.out;
        EXPECT_EQ(info.err.find("rror"), std::string::npos) << info.err;
        // libtiff's own decoding, as RGB without alpha, seen through a second reader.
        std::string rgba = dir.file("RGBA.TIF");
        CommandResult convert = runCommand("tiff2rgba -c none -n " + shellQuoted(path) + " " + shellQuoted(rgba), ErrorStream::apart);
        ASSERT_EQ(convert.status, 0) << convert.err;
        if (pillowPython().empty() && imageMagick().empty()) continue;
        const ReadBack seen = pillowPython().empty() ? readWithImageMagick(rgba) : readWithPillow(rgba);
        ASSERT_EQ(seen.status, 0) << seen.err;
        EXPECT_EQ(seen.width, expected.width);
        EXPECT_EQ(seen.height, expected.height);
        EXPECT_EQ(seen.rgb, expected.rgb);
    }
}

}  // namespace
