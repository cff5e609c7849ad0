// The TIFF reader on files written by libtiff: RGB with and without alpha, grey and
// palette pictures, the resolution, and the kinds it refuses.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>

#include "readers/raster_fixture.h"
#include "support/temp_dir.h"

namespace {

// Writes small TIFF pictures with libtiff, reads them back through readBytes and compares the
// pixels, alpha, palette use and aspect, or the problem reported. Each picture is described by a
// struct that writeTiff turns into file bytes by way of a temporary directory. Headers that claim
// a size come from tiffClaiming instead, which needs no pixels to match. Where a test reads
// several files into one image, it resets the image in between, so that a check cannot see what an
// earlier read left.
struct TiffContents {
    uint32_t width;
    uint32_t height;
    uint16_t photometric;
    uint16_t bits;
    uint16_t samples;
    std::vector<uint8_t> rows;        // packed rows
    std::vector<uint16_t> colourMap;  // red, green and blue parts of 2^bits entries each
    uint16_t compression = COMPRESSION_NONE;
    float resolutionX = 0, resolutionY = 0;
    uint16_t alphaKind = EXTRASAMPLE_UNASSALPHA;  // of a fourth sample
};

// The tags are set before the first scanline, as libtiff lays out the strips from them. The height
// must not be 0, since the row size is divided by it.
std::vector<uint8_t> writeTiff(const TiffContents& contents) {
    TempDir dir;
    std::string path = dir.file("t.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, contents.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, contents.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, contents.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, contents.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, contents.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, contents.compression);
    // As many rows to a strip as the picture has, so it is a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, contents.height);
    // RGB accounts for three samples; the fourth has to be declared as an extra one, with its kind
    // of alpha.
    if (contents.samples == 4) {
        uint16_t extra = contents.alphaKind;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // libtiff takes three separate arrays. The 48 values of a 4-bit map split into runs of 16,
    // starting at 0, 16 and 32.
    if (!contents.colourMap.empty()) {
        std::size_t n = contents.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, contents.colourMap.data(), contents.colourMap.data() + n, contents.colourMap.data() + 2 * n);
    }
    if (contents.resolutionX > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, contents.resolutionX);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, contents.resolutionY);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    std::size_t rowBytes = contents.rows.size() / contents.height;
    for (uint32_t y = 0; y < contents.height; ++y)
        TIFFWriteScanline(tiff, const_cast<uint8_t*>(contents.rows.data()) + y * rowBytes, y, 0);
    // Closing writes out what is still pending, the directory included, so the file is read back
    // only after it.
    TIFFClose(tiff);
    std::string bytes = dir.read("t.tif");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A map for 4-bit indices, 16 entries a colour. Parts are 16 bits wide, and 0x1010 is 16 x 257,
// which comes back as 16. Entries other than 1 stay black.
std::vector<uint16_t> map4() {
    std::vector<uint16_t> map(48, 0);
    map[1] = 0x1010;       // entry 1: red 16
    map[16 + 1] = 0x2020;  // green 32
    map[32 + 1] = 0x3030;  // blue 48
    return map;
}

TEST(TiffReader, ReadsRgbGreyAndPalettePictures) {
    struct Case {
        const char* what;
        TiffContents contents;
        std::vector<uint8_t> rgb;
        bool indexed;
        // Left out by the cases that expect no alpha, among them the one whose alpha is 255
        // throughout.
        std::vector<uint8_t> alpha = {};
    };
    // The second pixel has alpha 0, so there is nothing to divide its 1, 2, 3 by, and black is
    // expected.
    TiffContents associated{2, 1, PHOTOMETRIC_RGB, 8, 4, {50, 100, 0, 100, 1, 2, 3, 0}, {}};
    associated.alphaKind = EXTRASAMPLE_ASSOCALPHA;
    // Packed samples start at the high bits: 0x40 at 1 bit is 0 then 1, so white then black when
    // white is zero, and 0x10 at 4 bits is entry 1 then entry 0.
    const Case cases[] = {
        {"RGB", {2, 1, PHOTOMETRIC_RGB, 8, 3, {1, 2, 3, 4, 5, 6}, {}}, {1, 2, 3, 4, 5, 6}, false},
        {"RGB with opaque alpha", {1, 1, PHOTOMETRIC_RGB, 8, 4, {1, 2, 3, 255}, {}}, {1, 2, 3}, false},
        {"RGB with alpha", {2, 1, PHOTOMETRIC_RGB, 8, 4, {1, 2, 3, 4, 5, 6, 7, 0}, {}}, {1, 2, 3, 5, 6, 7}, false, {4, 0}},
        // Multiplied by the alpha of 100: 50 is 128 of 255.
        {"RGB with associated alpha", associated, {128, 255, 0, 0, 0, 0}, false, {100, 0}},
        {"grey", {2, 1, PHOTOMETRIC_MINISBLACK, 8, 1, {0, 77}, {}}, {0, 0, 0, 77, 77, 77}, false},
        {"white is zero, 1 bit", {2, 1, PHOTOMETRIC_MINISWHITE, 1, 1, {0x40}, {}}, {255, 255, 255, 0, 0, 0}, false},
        {"palette, 4 bits", {2, 1, PHOTOMETRIC_PALETTE, 4, 1, {0x10}, map4()}, {16, 32, 48, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        ReadResult result = readBytes(writeTiff(c.contents), image);
        ASSERT_EQ(result.problem, ReadProblem::none) << result.detail;
        EXPECT_STREQ(result.format, "TIFF");
        EXPECT_EQ(image.rgb, c.rgb);
        EXPECT_EQ(!image.indices.empty(), c.indexed);
        EXPECT_EQ(image.indexBits, c.indexed ? c.contents.bits : 0);
        EXPECT_EQ(image.alpha, c.alpha);
    }
}

TEST(TiffReader, TheResolutionGivesTheAspect) {
    TiffContents contents{1, 1, PHOTOMETRIC_RGB, 8, 3, {0, 0, 0}, {}};
    // Fewer pixels an inch across than down means wider pixels, so the aspect is the inverse
    // ratio: 130:90, reduced to 13:9.
    contents.resolutionX = 90;  // as tovix writes a 13:9 picture
    contents.resolutionY = 130;
    RasterImage image;
    ASSERT_EQ(readBytes(writeTiff(contents), image).problem, ReadProblem::none);
    EXPECT_TRUE(image.hasAspect);
    EXPECT_EQ(image.aspectX, 13);
    EXPECT_EQ(image.aspectY, 9);
}

TEST(TiffReader, RefusesWhatItCannotRead) {
    RasterImage image;
    TiffContents packed{8, 8, PHOTOMETRIC_RGB, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 5), {}, COMPRESSION_PACKBITS};
    ReadResult result = readBytes(writeTiff(packed), image);
    EXPECT_EQ(result.problem, ReadProblem::unsupported);
    image = RasterImage{};
    // One pixel of three 16-bit samples, hence 6 bytes.
    TiffContents wide{1, 1, PHOTOMETRIC_RGB, 16, 3, {0, 0, 0, 0, 0, 0}, {}};
    EXPECT_EQ(readBytes(writeTiff(wide), image).problem, ReadProblem::unsupported);
    image = RasterImage{};
    std::vector<uint8_t> cut = writeTiff(TiffContents{64, 64, PHOTOMETRIC_RGB, 8, 3, std::vector<uint8_t>(64 * 64 * 3, 1), {}});
    // The check after this accepts any problem, as it does not depend on which part of the file
    // the cut removes.
    cut.resize(cut.size() / 2);
    EXPECT_NE(readBytes(cut, image).problem, ReadProblem::none);
    // A header that claims more pixels than the file holds: refused before they are had.
    image = RasterImage{};
    // The claim is 16383 x 16383, over 268 million bytes of grey, against the 16 that tiffClaiming
    // appends.
    EXPECT_EQ(readBytes(tiffClaiming(16383, 16383), image).problem, ReadProblem::damaged);
    EXPECT_TRUE(image.rgb.empty());
    image = RasterImage{};
    // 4 x 4 needs exactly those 16 bytes, which shows that the refusal above came from the size
    // and not from the form of the file.
    ASSERT_EQ(readBytes(tiffClaiming(4, 4), image).problem, ReadProblem::none) << "the same file, as large as it is";
    // Each grey 0x80 fills red, green and blue, so 16 pixels give 48 bytes.
    EXPECT_EQ(image.rgb, std::vector<uint8_t>(4 * 4 * 3, 0x80));
}

}  // namespace
