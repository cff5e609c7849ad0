// Fuzzing in the test run, with a fixed seed: random pictures of every kind, drawn as
// rectangles, lines and noise so that chains, runs and the cache all get work, are
// encoded and decoded back exactly; random inputs of any colours, alpha and palette
// with random requests make pictures that hold together; and the encoder's files
// with bytes flipped or cut are fed to the decoder, which must end cleanly (the
// sanitizer build runs this too).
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

// Any colours, alpha (none, full, partial), palette (with entries' alpha, indices
// past it) and stated bits, fitted with any request: a refusal, or a picture whose
// codes name its palette, whose transparent pixels and only they are index 0, and
// which encodes and decodes cleanly.
TEST(EncoderFuzz, RandomInputsAndRequestsGivePicturesThatHoldTogether) {
    std::mt19937 random(22);
    constexpr int kDepths[] = {0, 4, 8, 12, 15, 16, 24};
    int made = 0;
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + static_cast<int>(random() % 40), height = 1 + static_cast<int>(random() % 30);
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const int colours = 1 + static_cast<int>(random() % (random() % 2 == 0 ? 20 : 600));
        std::vector<uint8_t> rgb(3 * pixels), alpha, indices;
        std::vector<PicPaletteColour> palette(static_cast<std::size_t>(1 + random() % 256));
        for (PicPaletteColour& c : palette) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
        const bool indexed = random() % 3 == 0;
        for (std::size_t p = 0; p < pixels; ++p) {
            uint32_t c = random() % static_cast<uint32_t>(colours) * 2654435761u;
            if (indexed) {
                indices.push_back(static_cast<uint8_t>(c % palette.size()));
                const PicPaletteColour& e = palette[indices.back()];
                rgb[3 * p] = e.red, rgb[3 * p + 1] = e.green, rgb[3 * p + 2] = e.blue;
            } else {
                rgb[3 * p] = uint8_t(c >> 8), rgb[3 * p + 1] = uint8_t(c >> 16), rgb[3 * p + 2] = uint8_t(c >> 24);
            }
        }
        ColourSource source;
        source.width = width;
        source.height = height;
        source.rgb = rgb.data();
        const unsigned alphaKind = random() % 4;  // none, clear pixels, partial too, palette alpha
        if (indexed) {
            source.indices = indices.data();
            source.palette = palette;
            source.indexBits = random() % 2 == 0 ? 8 : 0;
            if (alphaKind == 3)
                for (std::size_t i = 0; i < palette.size(); ++i) source.paletteAlpha.push_back(random() % 4 == 0 ? 0 : 255);
        } else if (alphaKind == 1 || alphaKind == 2) {
            for (std::size_t p = 0; p < pixels; ++p)
                alpha.push_back(random() % 5 == 0 ? 0 : alphaKind == 2 && random() % 5 == 0 ? uint8_t(random()) : 255);
            source.alpha = alpha.data();
        }
        if (random() % 4 == 0) source.significantBits[0] = source.significantBits[1] = source.significantBits[2] = 5;
        FitRequest request = requestFor(random() % 3 == 0 ? PicMachine::generic : PicMachine::x68k,
                                        kDepths[random() % std::size(kDepths)], random() % 4 == 0);
        request.dither = random() % 2 == 0;
        if (random() % 3 == 0 && (request.depth == 0 || request.depth <= 8))
            request.colours = 1 + static_cast<int>(random() % (request.depth == 4 ? 16 : 256));
        EncoderPicture picture;
        FitResult fit = fitColours(source, request, picture);
        if (fit.problem != FitProblem::none) continue;
        ++made;
        ASSERT_EQ(picture.codes.size(), pixels);
        // The pixels that are transparent: alpha 0 of their own or of their entry.
        auto clear = [&](std::size_t p) {
            if (!alpha.empty()) return alpha[p] == 0;
            return indexed && !source.paletteAlpha.empty() && source.paletteAlpha[indices[p]] == 0;
        };
        bool anyClear = false;
        for (std::size_t p = 0; p < pixels; ++p) anyClear = anyClear || clear(p);
        std::vector<bool> used(256, false);
        int entriesUsed = 0;
        for (std::size_t p = 0; p < pixels; ++p) {
            if (picture.depth <= 8) {
                ASSERT_LT(picture.codes[p], std::size_t{1} << picture.depth);
                if (picture.codes[p] >= picture.palette.size()) {
                    ASSERT_TRUE(clear(p)) << p;
                }
                if (!clear(p) && !used[picture.codes[p]]) {
                    used[picture.codes[p]] = true;
                    ++entriesUsed;
                }
            }
            if (clear(p)) {
                ASSERT_EQ(picture.codes[p], 0u) << p;
            } else if (anyClear) {
                ASSERT_NE(picture.codes[p], 0u) << p;
            }
        }
        if (request.colours > 0) {
            ASSERT_LE(entriesUsed, request.colours);
        }
        std::vector<uint8_t> file;
        ASSERT_EQ(encodePic(picture, PicMetadata{}, file), EncodeProblem::none);
        DecodedPicture back = decodePicBytes(file);
        ASSERT_EQ(back.result, PicResult::ok);
        ASSERT_EQ(back.pixels.size(), pixels);
    }
    EXPECT_GT(made, 200);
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
