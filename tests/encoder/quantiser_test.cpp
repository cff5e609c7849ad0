// The quantiser: the nearest-colour search against a plain search, the palettes of
// 256 and 16 colours against a PSNR floor for each fixture (through the encoder and
// the real decoder), and error diffusion only where it is asked for and colours are
// chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "encoder/colour_fit.h"
#include "encoder/decoded_picture.h"
#include "encoder/quantiser.h"
#include "encoder/synthetic_pictures.h"

namespace {

double psnrOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

std::vector<uint8_t> rgbOf(const DecodedPicture& decoded) {
    std::vector<uint8_t> rgb;
    for (PixelWord p : decoded.pixels) rgb.insert(rgb.end(), {redOf(p), greenOf(p), blueOf(p)});
    return rgb;
}

struct Fitted {
    FitResult fit;
    EncoderPicture picture;
    std::vector<uint8_t> shown;  // what the decoder gives back of the file
};

Fitted fitAndDecode(const SyntheticPicture& input, const FitRequest& request) {
    ColourSource source;
    source.width = input.width;
    source.height = input.height;
    source.rgb = input.rgb.data();
    Fitted out;
    out.fit = fitColours(source, request, out.picture);
    EXPECT_EQ(out.fit.problem, FitProblem::none);
    std::vector<uint8_t> file;
    EXPECT_EQ(encodePic(out.picture, PicMetadata{}, file), EncodeProblem::none);
    DecodedPicture back = decodePicBytes(file);
    EXPECT_EQ(back.result, PicResult::ok);
    out.shown = rgbOf(back);
    return out;
}

TEST(Quantiser, TheNearestColourIsFoundFromAnyGuess) {
    uint32_t state = 12345;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int size : {1, 2, 3, 16, 100, 256}) {
        SCOPED_TRACE(size);
        std::vector<PicPaletteColour> palette;
        for (int i = 0; i < size; ++i) {
            // Some entries alike, some near each other.
            if (i % 7 == 3) palette.push_back(palette[static_cast<std::size_t>(i - 1)]);
            else palette.push_back({static_cast<uint8_t>(next()), static_cast<uint8_t>(next() % 64), static_cast<uint8_t>(next())});
        }
        NearestColour nearest(palette);
        for (int k = 0; k < 2000; ++k) {
            double r = next() % 256, g = next() % 256, b = (next() % 2560) / 10.0;
            int guess = static_cast<int>(next() % static_cast<uint32_t>(size));
            double best = INFINITY;
            for (const PicPaletteColour& c : palette) best = std::min(best, squaredDistance(r, g, b, c));
            int found = nearest.find(r, g, b, guess);
            ASSERT_EQ(squaredDistance(r, g, b, palette[static_cast<std::size_t>(found)]), best);
        }
    }
}

// Each fixture's floor is a little below what the quantiser gives: a worse
// palette fails the test. The palettes are of the X68000 and hold what they say.
TEST(Quantiser, PalettesOf256And16ColoursKeepAFloorForEachFixture) {
    struct Case {
        const char* what;
        SyntheticPicture picture;
        double floor256;
        double floor16;
    };
    const Case cases[] = {
        {"photo-like 256x256", photoLike(256, 256, 1), 36.7, 27.1},
        {"photo-like 160x120", photoLike(160, 120, 7), 38.3, 28.3},
        {"photo-like 512x64", photoLike(512, 64, 3), 38.9, 30.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int depth : {8, 4}) {
            SCOPED_TRACE(depth);
            Fitted fitted = fitAndDecode(c.picture, requestFor(PicMachine::x68k, depth));
            const std::size_t colours = std::size_t{1} << depth;
            EXPECT_GE(psnrOf(c.picture.rgb, fitted.shown), depth == 8 ? c.floor256 : c.floor16);
            EXPECT_GT(fitted.fit.changes.quantisedFrom, 256);
            EXPECT_EQ(static_cast<std::size_t>(fitted.fit.changes.quantisedTo), fitted.picture.palette.size());
            EXPECT_LE(fitted.picture.palette.size(), colours);
            EXPECT_GE(fitted.picture.palette.size(), colours - colours / 16) << "nearly every entry used";
            std::unordered_set<uint32_t> seen;
            for (PicPaletteColour e : fitted.picture.palette) {
                EXPECT_TRUE(levelsHold(Levels::fivesIntensity, e));
                EXPECT_TRUE(seen.insert(uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue).second) << "distinct";
            }
        }
    }
}

// Without dither each pixel takes its nearest entry; with it, the pixels of a ramp
// mix two colours so that they come out as the ramp on the whole. A picture whose
// colours the palette holds is not touched by either.
TEST(Quantiser, DitherChangesPixelsOnlyWhenAsked) {
    SyntheticPicture ramp{64, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) ramp.rgb.insert(ramp.rgb.end(), 3, static_cast<uint8_t>(x * 4));
    FitRequest two = requestFor(PicMachine::x68k, 4);
    two.colours = 2;
    Fitted plain = fitAndDecode(ramp, two);
    two.dither = true;
    Fitted dithered = fitAndDecode(ramp, two);
    EXPECT_NE(plain.shown, dithered.shown);
    ASSERT_EQ(dithered.picture.palette.size(), 2u);
    int dark = plain.picture.palette[0].red, light = plain.picture.palette[1].red;
    if (dark > light) std::swap(dark, light);
    for (std::size_t p = 0; p < ramp.rgb.size() / 3; ++p) {
        int v = ramp.rgb[3 * p];
        EXPECT_EQ(plain.shown[3 * p], std::abs(v - dark) <= std::abs(v - light) ? dark : light) << p;
    }
    // Each block of 8 columns of the dithered ramp is, on the whole, what the ramp is,
    // as far as the two colours reach.
    for (int block = 0; block < 8; ++block) {
        double input = 0, shown = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = block * 8; x < block * 8 + 8; ++x) {
                input += ramp.rgb[3 * (y * 64 + x)];
                shown += dithered.shown[3 * (y * 64 + x)];
            }
        EXPECT_NEAR(shown / 128, std::clamp(input / 128, double(dark), double(light)), 16) << block;
    }

    // Colours the palette holds: the same pixels with dither and without.
    std::vector<PicPaletteColour> held = heldColours(PicMachine::x68k, 8, 40, 5);
    SyntheticPicture art = drawPicture(Pattern::blobs, 61, 47, held, 2);
    FitRequest request = requestFor(PicMachine::x68k, 8);
    Fitted artPlain = fitAndDecode(art, request);
    request.dither = true;
    Fitted artDithered = fitAndDecode(art, request);
    EXPECT_EQ(artPlain.shown, art.rgb);
    EXPECT_EQ(artDithered.shown, art.rgb);
    EXPECT_EQ(artDithered.fit.changes.quantisedFrom, 0);
}

}  // namespace
