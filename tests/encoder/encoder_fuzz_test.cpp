// Fuzzing in the test run, with a fixed seed: random pictures of every kind, drawn as
// rectangles, lines and noise so that chains, runs and the cache all get work, are
// encoded and decoded back exactly; and the encoder's files with bytes flipped or cut
// are fed to the decoder, which must end cleanly (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <random>

#include "encoder/colour_fit.h"
#include "encoder/decoded_picture.h"
#include "encoder/synthetic_pictures.h"

namespace {

constexpr EncoderKind kKinds[] = {
    {PicMachine::x68k, 4},    {PicMachine::x68k, 8},     {PicMachine::x68k, 15},    {PicMachine::x68k, 16},
    {PicMachine::generic, 4}, {PicMachine::generic, 12}, {PicMachine::generic, 24},
};

// A random picture: a few colours in rectangles and slanted lines, with some noise.
std::vector<uint8_t> randomPicture(std::mt19937& random, const EncoderKind& kind, int width, int height) {
    int limit = kind.depth <= 8 ? 1 << kind.depth : 200;
    int count = 1 + static_cast<int>(random() % static_cast<unsigned>(limit));
    std::vector<PicPaletteColour> colours = heldColours(kind.machine, kind.depth, count, random());
    std::vector<uint8_t> rgb(3 * static_cast<std::size_t>(width) * height);
    auto put = [&](int x, int y, const PicPaletteColour& c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
    };
    auto colour = [&] { return colours[random() % colours.size()]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(x, y, colours[0]);
    for (int shapes = static_cast<int>(random() % 12); shapes > 0; --shapes) {
        PicPaletteColour c = colour();
        int x0 = static_cast<int>(random() % width), y0 = static_cast<int>(random() % height);
        int w = 1 + static_cast<int>(random() % width), h = 1 + static_cast<int>(random() % height);
        int lean = static_cast<int>(random() % 7) - 3;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) put(x + lean * (y - y0) / 2, y, c);
    }
    for (int dots = static_cast<int>(random() % (width * height / 4 + 1)); dots > 0; --dots)
        put(static_cast<int>(random() % width), static_cast<int>(random() % height), colour());
    return rgb;
}

// The encoder's file of the picture, at the kind's machine and depth.
std::vector<uint8_t> encoded(const EncoderKind& kind, int width, int height, const std::vector<uint8_t>& rgb) {
    ColourSource source;
    source.width = width;
    source.height = height;
    source.rgb = rgb.data();
    EncoderPicture picture;
    std::vector<uint8_t> file;
    EXPECT_EQ(fitColours(source, requestFor(kind.machine, kind.depth, false), picture).problem, FitProblem::none);
    EXPECT_EQ(encodePic(picture, PicMetadata{}, file), EncodeProblem::none);
    return file;
}

TEST(EncoderFuzz, RandomPicturesComeBackExactly) {
    std::mt19937 random(20);
    for (int round = 0; round < 300; ++round) {
        const EncoderKind& kind = kKinds[round % std::size(kKinds)];
        int width = 1 + static_cast<int>(random() % 70);
        int height = 1 + static_cast<int>(random() % 50);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << width << "x" << height << ", depth " << kind.depth);
        std::vector<uint8_t> rgb = randomPicture(random, kind, width, height);
        std::vector<uint8_t> file = encoded(kind, width, height, rgb);
        ASSERT_FALSE(::testing::Test::HasFailure());
        DecodedPicture back = decodePicBytes(file);
        ASSERT_EQ(back.result, PicResult::ok);
        ASSERT_EQ(back.events, 0);
        ASSERT_EQ(back.pixels.size(), static_cast<std::size_t>(width) * height);
        for (std::size_t p = 0; p < back.pixels.size(); ++p) {
            PixelWord word = back.pixels[p];
            ASSERT_EQ(makePixel(redOf(word), greenOf(word), blueOf(word)), makePixel(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]))
                << "pixel " << p;
        }
    }
}

TEST(EncoderFuzz, DamagedEncoderFilesEndTheDecoderCleanly) {
    std::mt19937 random(21);
    int decodedAll = 0;
    for (int round = 0; round < 200; ++round) {
        const EncoderKind& kind = kKinds[round % std::size(kKinds)];
        int width = 1 + static_cast<int>(random() % 40), height = 1 + static_cast<int>(random() % 30);
        std::vector<uint8_t> rgb = randomPicture(random, kind, width, height);
        std::vector<uint8_t> file = encoded(kind, width, height, rgb);
        ASSERT_FALSE(::testing::Test::HasFailure());
        // Bits flipped past the header, and the file cut short.
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
            std::size_t at = 16 + random() % (file.size() > 16 ? file.size() - 16 : 1);
            if (at < file.size()) file[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        if (random() % 2 == 0) file.resize(random() % (file.size() + 1));
        DecodedPicture back = decodePicBytes(file);
        // Whatever it makes of it, it never gives more lines than the header says.
        if (back.result == PicResult::ok) {
            EXPECT_LE(back.pixels.size(), static_cast<std::size_t>(back.width > 0 ? back.width : 0) *
                                             static_cast<std::size_t>(back.height > 0 ? back.height : 0));
            ++decodedAll;
        }
    }
    EXPECT_GT(decodedAll, 0);
}

}  // namespace
