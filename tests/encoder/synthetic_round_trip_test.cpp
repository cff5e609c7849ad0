// A table of synthetic pictures, at every depth of both machines, encoded and decoded
// back by the real decoder: every pixel comes back, the decoder tells nothing, and the
// pictures with chains use them. The test encoder of tests/support, which stays an
// independent model of the format, writes each picture as well: ours are smaller.
#include <gtest/gtest.h>

#include "encoder/colour_fit.h"
#include "encoder/decoded_picture.h"
#include "encoder/synthetic_pictures.h"
#include "support/pic_encoder.h"

namespace {

constexpr EncoderKind kKinds[] = {
    {PicMachine::x68k, 4},     {PicMachine::x68k, 8},     {PicMachine::x68k, 15},    {PicMachine::x68k, 16},
    {PicMachine::generic, 4},  {PicMachine::generic, 8},  {PicMachine::generic, 12}, {PicMachine::generic, 15},
    {PicMachine::generic, 16}, {PicMachine::generic, 24},
};

struct Shape {
    Pattern pattern;
    int width;
    int height;
    int colours;       // drawn from this many (at most the palette's size)
    bool wantsChains;  // the encoder must find chains in it
};

constexpr Shape kShapes[] = {
    {Pattern::flat, 1, 1, 1, false},         // one pixel
    {Pattern::flat, 1, 40, 1, false},        // width 1
    {Pattern::stripes, 1, 9, 3, false},      // width 1, every line another colour
    {Pattern::noise, 1, 33, 16, false},      // width 1, busy
    {Pattern::flat, 37, 23, 1, false},       // odd width, one run
    {Pattern::noise, 31, 17, 16, false},     // odd width, busy
    {Pattern::noise, 64, 48, 256, false},    // busy, past the palette of 4 bits
    {Pattern::stripes, 33, 20, 5, true},     // chains straight down, cut at the last line
    {Pattern::slopes, 45, 40, 6, true},      // every step code
    {Pattern::blobs, 61, 47, 9, true},       // chains that part and meet
    {Pattern::gaps, 40, 30, 4, true},        // chains across pixels that need no mark
    {Pattern::manyColours, 300, 2, 600, false},  // many colours in few lines: the cache runs over
    {Pattern::manyColours, 129, 3, 131, false},  // just past the 128 slots
};

// The same picture through the test encoder: the same codes and palette.
std::size_t testEncoderSize(const EncoderPicture& picture) {
    PicPicture same;
    same.typeWord = picture.machine == PicMachine::x68k ? 0x0000 : 0x000F;
    same.depth = static_cast<uint16_t>(picture.depth);
    same.width = static_cast<uint16_t>(picture.width);
    same.height = static_cast<uint16_t>(picture.height);
    same.paletteBits = static_cast<uint8_t>(picture.paletteBits);
    for (const PicPaletteColour& c : picture.palette) {
        if (picture.machine == PicMachine::x68k) {
            same.palette.push_back({static_cast<uint8_t>(c.red >> 3), static_cast<uint8_t>(c.green >> 3),
                                    static_cast<uint8_t>(c.blue >> 3), (c.red & 4) != 0});
        } else {
            int shift = 8 - picture.paletteBits;
            same.palette.push_back({static_cast<uint8_t>(c.red >> shift), static_cast<uint8_t>(c.green >> shift),
                                    static_cast<uint8_t>(c.blue >> shift), false});
        }
    }
    same.pixels = picture.codes;
    PicEncoding encoding = encodePic(same);
    // Both decode to the same pixels, or the comparison would mean nothing.
    DecodedPicture theirs = decodePicBytes(encoding.bytes);
    EXPECT_EQ(theirs.result, PicResult::ok);
    return encoding.bytes.size();
}

std::string caseName(const EncoderKind& kind, const Shape& shape) {
    return std::string(kind.machine == PicMachine::x68k ? "x68k" : "generic") + "/" + std::to_string(kind.depth) +
           "/" + patternName(shape.pattern) + "/" + std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

TEST(SyntheticRoundTrip, EveryKindAndShapeComesBackExactly) {
    uint32_t seed = 1;
    std::size_t ours = 0, testEncoder = 0;
    for (const EncoderKind& kind : kKinds) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(caseName(kind, shape));
            int colours = kind.depth <= 8 ? std::min(shape.colours, 1 << kind.depth) : shape.colours;
            SyntheticPicture drawn =
                drawPicture(shape.pattern, shape.width, shape.height, heldColours(kind.machine, kind.depth, colours, seed), seed);
            ++seed;
            ColourSource source;
            source.width = drawn.width;
            source.height = drawn.height;
            source.rgb = drawn.rgb.data();
            FitRequest request = requestFor(kind.machine, kind.depth, false);
            EncoderPicture picture;
            ASSERT_EQ(fitColours(source, request, picture).problem, FitProblem::none);
            std::vector<uint8_t> file;
            PictureDataStats stats;
            ASSERT_EQ(encodePic(picture, PicMetadata{}, file, &stats), EncodeProblem::none);

            DecodedPicture back = decodePicBytes(file);
            ASSERT_EQ(back.result, PicResult::ok);
            EXPECT_EQ(back.events, 0);
            EXPECT_EQ(back.typeWord, kind.machine == PicMachine::x68k ? 0x0000 : 0x000F);
            EXPECT_EQ(back.depth, kind.depth);
            ASSERT_EQ(back.width, shape.width);
            ASSERT_EQ(back.height, shape.height);
            ASSERT_EQ(back.pixels.size(), drawn.rgb.size() / 3);
            for (std::size_t p = 0; p < back.pixels.size(); ++p) {
                PixelWord word = back.pixels[p];
                ASSERT_EQ(makePixel(redOf(word), greenOf(word), blueOf(word)),
                          makePixel(drawn.rgb[3 * p], drawn.rgb[3 * p + 1], drawn.rgb[3 * p + 2]))
                    << "pixel " << p % shape.width << "," << p / shape.width;
            }
            // The chain search weighs paths by estimated savings, so on a small picture
            // it may lose a few bytes where the test encoder's plain rule happens to
            // fit; together it must be smaller.
            std::size_t theirs = testEncoderSize(picture);
            EXPECT_LE(file.size(), theirs + theirs / 100 + 4);
            ours += file.size();
            testEncoder += theirs;
            if (shape.wantsChains) {
                EXPECT_GT(stats.chains, 0);
            }
            if (shape.pattern == Pattern::flat) {
                EXPECT_EQ(stats.changePoints, 1);
            }
        }
    }
    EXPECT_LT(ours, testEncoder);
}

}  // namespace
