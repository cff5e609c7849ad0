// The PNG reader on files written by libpng: every colour type, 16-bit samples,
// interlacing, transparency, the depth a file states, the metadata chunks, and
// damaged files.
#include <gtest/gtest.h>

#include <png.h>

#include "readers/png_fixture.h"
#include "readers/raster_fixture.h"

namespace {

std::vector<uint8_t> rgbOf(const RasterImage& image) { return image.rgb; }

// Leaves resolution, offsets and texts at their defaults, so a test that wants those chunks sets
// the fields afterwards.
PngContents png(int width, int height, int colourType, int bitDepth, std::vector<uint8_t> samples,
            std::vector<uint8_t> palette = {}, std::vector<uint8_t> paletteAlpha = {}) {
    PngContents contents;
    contents.width = width;
    contents.height = height;
    contents.colourType = colourType;
    contents.bitDepth = bitDepth;
    contents.samples = std::move(samples);
    contents.palette = std::move(palette);
    contents.paletteAlpha = std::move(paletteAlpha);
    return contents;
}

TEST(PngReader, ReadsEveryColourType) {
    struct Case {
        const char* what;
        PngContents contents;
        std::vector<uint8_t> rgb;      // expected, 2x1 pixels
        bool indexed;
        bool finer;
    };
    PngContents palette = png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {10, 20, 30, 40, 50, 60});
    PngContents palette2 = png(2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x10}, {10, 20, 30, 40, 50, 60});  // 2-bit indices 0, 1
    PngContents grey = png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200});
    PngContents grey1 = png(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40});  // pixels 0 and 1
    PngContents rgb = png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    PngContents rgba = png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 255, 4, 5, 6, 255});
    PngContents rgb16 = png(2, 1, PNG_COLOR_TYPE_RGB, 16, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6});
    // 0x0100 and 0x01FF: 0.996 and 1.988 times 257, rounded to 1 and 2.
    PngContents rgb16fine = png(2, 1, PNG_COLOR_TYPE_RGB, 16, {1, 0, 2, 2, 3, 3, 1, 0xFF, 5, 5, 6, 6});
    PngContents greyAlpha = png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 255, 9, 255});
    const Case cases[] = {
        {"palette", palette, {40, 50, 60, 10, 20, 30}, true, false},
        {"palette of 2-bit indices", palette2, {10, 20, 30, 40, 50, 60}, true, false},
        {"grey", grey, {0, 0, 0, 200, 200, 200}, false, false},
        {"grey of 1 bit", grey1, {0, 0, 0, 255, 255, 255}, false, false},
        {"RGB", rgb, {1, 2, 3, 4, 5, 6}, false, false},
        {"RGB with opaque alpha", rgba, {1, 2, 3, 4, 5, 6}, false, false},
        {"16-bit RGB holding 8-bit values", rgb16, {1, 2, 3, 4, 5, 6}, false, false},
        {"16-bit RGB finer than 8 bits, rounded", rgb16fine, {1, 2, 3, 2, 5, 6}, false, true},
        {"grey with opaque alpha", greyAlpha, {7, 7, 7, 9, 9, 9}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        ReadResult result = readBytes(writePng(c.contents), image);
        ASSERT_EQ(result.problem, ReadProblem::none) << result.detail;
        EXPECT_STREQ(result.format, "PNG");
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(rgbOf(image), c.rgb);
        EXPECT_EQ(!image.indices.empty(), c.indexed);
        EXPECT_EQ(image.indexBits, c.indexed ? c.contents.bitDepth : 0);
        EXPECT_EQ(image.finerThan8Bits, c.finer);
        EXPECT_TRUE(image.alpha.empty()) << "opaque";
        EXPECT_FALSE(image.hasAspect);
        EXPECT_FALSE(image.hasPosition);
    }
}

TEST(PngReader, ReadsInterlacedFiles) {
    // 8-bit RGB, and 16-bit RGB with alpha (its samples twice the 8-bit ones, v * 257).
    PngContents contents = png(9, 7, PNG_COLOR_TYPE_RGB, 8, {});
    for (int i = 0; i < 9 * 7 * 3; ++i) contents.samples.push_back(static_cast<uint8_t>(i * 7));
    contents.interlaced = true;
    PngContents wide = png(9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 16, {});
    for (int i = 0; i < 9 * 7 * 4; ++i) wide.samples.insert(wide.samples.end(), 2, i % 4 == 3 ? 255 : contents.samples[i / 4 * 3 + i % 4]);
    wide.interlaced = true;
    for (const PngContents& c : {contents, wide}) {
        RasterImage image;
        ASSERT_EQ(readBytes(writePng(c), image).problem, ReadProblem::none);
        EXPECT_EQ(image.rgb, contents.samples);
        EXPECT_FALSE(image.finerThan8Bits);
    }
}

// Transparency is given as it is: each pixel's alpha (of an alpha channel, or of the
// tRNS colour of a grey or RGB file), or a palette's entries' alpha.
TEST(PngReader, GivesTransparency) {
    struct Case {
        const char* what;
        PngContents contents;
        std::vector<uint8_t> rgb;
        std::vector<uint8_t> alpha;
        std::vector<uint8_t> paletteAlpha;
    };
    PngContents keyed = png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    keyed.keyed = true;
    keyed.key[0] = 4, keyed.key[1] = 5, keyed.key[2] = 6;
    PngContents keyedGrey = png(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F});  // 3 and 15: 51 and 255
    keyedGrey.keyed = true;
    keyedGrey.key[0] = 3;
    const Case cases[] = {
        {"RGBA", png(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 128, 255}, {}},
        {"grey and alpha", png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 0, 9, 200}), {7, 7, 7, 9, 9, 9}, {0, 200}, {}},
        // 16 bits: only 0 is transparent and only 65535 opaque, the rest rounded.
        {"16-bit RGBA", png(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x80, 0x80,
                                                                  0, 0, 0, 0, 0, 0, 0xFF, 0xFE}),
         {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 128, 254}, {}},
        {"RGB with a tRNS colour", keyed, {1, 2, 3, 4, 5, 6}, {255, 0}, {}},
        {"grey of 4 bits with a tRNS grey", keyedGrey, {51, 51, 51, 255, 255, 255}, {0, 255}, {}},
        {"palette with tRNS", png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {255, 0}),
         {1, 1, 1, 2, 2, 2}, {}, {255, 0}},
        {"palette with an opaque tRNS", png(1, 1, PNG_COLOR_TYPE_PALETTE, 8, {0}, {1, 1, 1, 2, 2, 2}, {255, 255}),
         {1, 1, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        ASSERT_EQ(readBytes(writePng(c.contents), image).problem, ReadProblem::none);
        EXPECT_EQ(image.rgb, c.rgb);
        EXPECT_EQ(image.alpha, c.alpha);
        EXPECT_EQ(image.paletteAlpha, c.paletteAlpha);
    }
}

// sBIT gives the depth the file states. Where every sample holds to it, the samples
// come as the PIC levels of those bits: tovix writes 5 bits v as v x 8, other
// programs repeat the bits (v x 8 + v / 4); 4 bits come as v x 17.
TEST(PngReader, SignificantBitsGiveTheLevels) {
    struct Case {
        const char* what;
        std::vector<uint8_t> significant;
        int colourType;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> rgb;
        int bits[3];
    };
    const Case cases[] = {
        {"5 bits as tovix writes them", {5, 5, 5}, PNG_COLOR_TYPE_RGB, {248, 8, 0, 16, 24, 32}, {248, 8, 0, 16, 24, 32}, {5, 5, 5}},
        {"5 bits repeated", {5, 5, 5}, PNG_COLOR_TYPE_RGB, {255, 8, 0, 16, 24, 33}, {248, 8, 0, 16, 24, 32}, {5, 5, 5}},
        {"5 and 6 bits", {5, 6, 5}, PNG_COLOR_TYPE_RGB, {255, 255, 0, 8, 4, 8}, {248, 252, 0, 8, 4, 8}, {5, 6, 5}},
        {"samples that do not hold to it", {5, 5, 5}, PNG_COLOR_TYPE_RGB, {250, 8, 0, 16, 24, 32}, {250, 8, 0, 16, 24, 32},
         {5, 5, 5}},
        {"grey of 4 bits", {4}, PNG_COLOR_TYPE_GRAY, {0x10, 0xF0}, {17, 17, 17, 255, 255, 255}, {4, 4, 4}},
        {"bits no PIC depth has", {3, 3, 3}, PNG_COLOR_TYPE_RGB, {0x20, 0, 0, 0, 0, 0}, {0x20, 0, 0, 0, 0, 0}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngContents contents = png(2, 1, c.colourType, 8, c.samples);
        contents.significant = c.significant;
        RasterImage image;
        ASSERT_EQ(readBytes(writePng(contents), image).problem, ReadProblem::none);
        EXPECT_EQ(image.rgb, c.rgb);
        EXPECT_EQ(std::vector<int>(image.significantBits, image.significantBits + 3),
                  std::vector<int>(c.bits, c.bits + 3));
    }
}

// The aspect is the inverse of the resolution, 5200:3600 = 13:9. The comment is stored as UTF-8
// and must come back unchanged, while the author is Latin-1 and must be converted: the byte E9
// becomes C3 A9. The title must not end up in either field.
TEST(PngReader, TakesAspectPositionCommentAndAuthor) {
    PngContents contents = png(1, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0});
    contents.physX = 3600;  // pixels per metre across: the pixels are wider than tall
    contents.physY = 5200;
    contents.offsets = true;
    contents.offsetX = 12;
    contents.offsetY = 34;
    contents.texts = {{"Comment", "\xE3\x81\x93\xE3\x82\x93", true}, {"Author", "Caf\xE9", false}, {"Title", "no", false}};
    RasterImage image;
    ASSERT_EQ(readBytes(writePng(contents), image).problem, ReadProblem::none);
    EXPECT_TRUE(image.hasAspect);
    EXPECT_EQ(image.aspectX, 13);
    EXPECT_EQ(image.aspectY, 9);
    EXPECT_TRUE(image.hasPosition);
    EXPECT_EQ(image.posX, 12);
    EXPECT_EQ(image.posY, 34);
    EXPECT_EQ(image.comment, "\xE3\x81\x93\xE3\x82\x93");  // こん, UTF-8 as written
    EXPECT_EQ(image.author, "Caf\xC3\xA9");                // Latin-1 é made UTF-8
}

// A file that ends early and one whose bytes are wrong must give different problems.
TEST(PngReader, TellsDamageAndTruncation) {
    PngContents contents = png(16, 16, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(16 * 16 * 3, 9));
    std::vector<uint8_t> file = writePng(contents);
    RasterImage image;
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    EXPECT_EQ(readBytes(cut, image).problem, ReadProblem::truncated);
    std::vector<uint8_t> damaged = file;
    // Byte 20 is the first byte of the height: 8 bytes of signature, 8 of chunk length and type
    // and 4 of width come before it.
    damaged[20] ^= 0xFF;  // inside IHDR: its CRC no longer matches
    image = RasterImage{};
    ReadResult result = readBytes(damaged, image);
    EXPECT_EQ(result.problem, ReadProblem::damaged);
    // Damage must come with an explanation, not just the code.
    EXPECT_FALSE(result.detail.empty());
    // Wider than any PIC: refused from the header, before a row is read.
    image = RasterImage{};
    EXPECT_EQ(readBytes(writePng(png(16384, 1, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(16384, 0))), image).problem,
              ReadProblem::tooLarge);
}

// A header may claim any size; the image data present bounds it (deflate gives at
// most 1032 bytes a byte), so a claim it cannot fill is refused before any row is
// had, while a large picture that compresses as well as any does is read.
TEST(PngReader, ASizeItsImageDataCannotFillIsRefused) {
    const std::vector<uint8_t> small = writePng(png(16, 16, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(16 * 16 * 3, 9)));
    RasterImage image;
    ReadResult claimed = readBytes(withClaimedSize(small, 16383, 16383), image);
    EXPECT_EQ(claimed.problem, ReadProblem::damaged);
    EXPECT_TRUE(image.rgb.empty());
    image = RasterImage{};
    EXPECT_EQ(readBytes(withClaimedSize(small, 16, 2000), image).problem, ReadProblem::damaged);
    // Zeros, deflated as well as zlib can: about 1000 bytes a byte.
    image = RasterImage{};
    EXPECT_EQ(readBytes(writePng(png(4096, 2048, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(4096 * 2048, 0))), image).problem,
              ReadProblem::none);
    EXPECT_EQ(image.width, 4096);
}

// A text chunk with a bad CRC is left out, and said so by its name.
TEST(PngReader, ADamagedTextChunkIsLeftOutAndNamed) {
    PngContents contents = png(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(4 * 4 * 3, 9));
    contents.texts = {{"Comment", "lost", false}};
    RasterImage image;
    ReadResult whole = readBytes(writePng(contents), image);
    EXPECT_EQ(image.comment, "lost");
    EXPECT_TRUE(whole.droppedChunks.empty());
    image = RasterImage{};
    ReadResult result = readBytes(withWrongCrc(writePng(contents), "tEXt"), image);
    EXPECT_EQ(result.problem, ReadProblem::none);
    EXPECT_EQ(image.comment, "");
    EXPECT_EQ(result.droppedChunks, std::vector<std::string>{"tEXt"});
}

}  // namespace
