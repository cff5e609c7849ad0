// Fitting colours to a depth: the default depths, the palette's order, and the
// refusals with what they name, or the low bits dropped when quantising.
#include <gtest/gtest.h>

#include "base/pixel.h"
#include "encoder/colour_fit.h"
#include "pic/colour_readers.h"

namespace {

struct Pixels {
    int width;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> indices;
    std::vector<PicPaletteColour> palette;
    ColourSource source() const {
        ColourSource s;
        s.width = width;
        s.height = static_cast<int>(rgb.size() / 3 / static_cast<std::size_t>(width));
        s.rgb = rgb.data();
        if (!indices.empty()) {
            s.indices = indices.data();
            s.palette = palette;
        }
        return s;
    }
};

// n pixels of n different colours that every depth holds (multiples of 17 and 8: 0
// and 136, 255... are not, so grey steps of 136 apart would not do).
Pixels greys(int n) {
    Pixels pixels{n, {}, {}, {}};
    for (int i = 0; i < n; ++i) {
        uint8_t v = static_cast<uint8_t>(i * 8 % 256);
        uint8_t w = static_cast<uint8_t>(i / 32 * 8);
        pixels.rgb.insert(pixels.rgb.end(), {v, w, 0});
    }
    return pixels;
}

TEST(ColourFit, TheDefaultDepthFollowsTheColours) {
    struct Case {
        int colours;
        PicMachine machine;
        int depth;
    };
    const Case cases[] = {
        {1, PicMachine::x68k, 4},      {16, PicMachine::x68k, 4},      {17, PicMachine::x68k, 8},
        {256, PicMachine::x68k, 8},    {257, PicMachine::x68k, 15},    {257, PicMachine::generic, 24},
        {16, PicMachine::generic, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        Pixels pixels = greys(c.colours);
        EncoderPicture picture;
        FitRequest request{c.machine, 0, false};
        FitResult fit = fitColours(pixels.source(), request, picture);
        EXPECT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(fit.depth, c.depth);
        EXPECT_EQ(picture.depth, c.depth);
    }
}

TEST(ColourFit, APaletteKeepsItsOrder) {
    // Indices that fit the depth stay as they are, unused entries and all.
    Pixels indexed{2, {8, 8, 8, 0, 0, 0}, {3, 1}, {{1, 1, 1}, {0, 0, 0}, {9, 9, 9}, {8, 8, 8}}};
    EncoderPicture picture;
    FitRequest generic{PicMachine::generic, 4, false};
    ASSERT_EQ(fitColours(indexed.source(), generic, picture).problem, FitProblem::none);
    EXPECT_EQ(picture.codes, (std::vector<uint32_t>{3, 1}));
    ASSERT_EQ(picture.palette.size(), 4u);
    EXPECT_EQ(picture.palette[2].red, 9);
    EXPECT_EQ(picture.paletteBits, 8);  // 9 needs all eight bits

    // Indices past the depth's palette: the entries used, in their order.
    Pixels wide{3, {8, 8, 8, 16, 16, 16, 8, 8, 8}, {200, 100, 200}, std::vector<PicPaletteColour>(256)};
    wide.palette[100] = {16, 16, 16};
    wide.palette[200] = {8, 8, 8};
    ASSERT_EQ(fitColours(wide.source(), generic, picture).problem, FitProblem::none);
    EXPECT_EQ(picture.codes, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(picture.palette[0].red, 16);
    EXPECT_EQ(picture.paletteBits, 5);  // multiples of 8: five bits each

    // Without a palette: the order of first appearance.
    Pixels plain{3, {16, 16, 16, 8, 8, 8, 16, 16, 16}, {}, {}};
    ASSERT_EQ(fitColours(plain.source(), FitRequest{PicMachine::x68k, 8, false}, picture).problem, FitProblem::none);
    EXPECT_EQ(picture.codes, (std::vector<uint32_t>{0, 1, 0}));
}

TEST(ColourFit, RefusesWhatTheDepthCannotHoldUnlessQuantising) {
    struct Case {
        const char* what;
        PicMachine machine;
        int depth;
        std::vector<uint8_t> rgb;
        FitProblem problem;
        int x;                     // the pixel named
        uint32_t quantisedCode;    // the first pixel's code when quantising
    };
    const Case cases[] = {
        {"15 bits, a low bit", PicMachine::x68k, 15, {8, 8, 8, 9, 8, 8}, FitProblem::finerThanDepth, 1, 1u << 10 | 1u << 5 | 1u},
        {"16 bits, intensity on two of three", PicMachine::x68k, 16, {12, 12, 8}, FitProblem::finerThanDepth, 0,
         1u << 11 | 1u << 6 | 1u << 1},
        {"16 bits, intensity on all three", PicMachine::x68k, 16, {12, 12, 12}, FitProblem::none, 0,
         1u << 11 | 1u << 6 | 1u << 1 | 1u},
        {"12 bits, not a multiple of 17", PicMachine::generic, 12, {17, 34, 35}, FitProblem::finerThanDepth, 0,
         2u << 8 | 1u << 4 | 2u},
        {"24 bits hold everything", PicMachine::generic, 24, {1, 2, 3}, FitProblem::none, 0, 2u << 16 | 1u << 8 | 3u},
        {"the X68000 palette, a low bit", PicMachine::x68k, 8, {0, 0, 0, 1, 0, 0}, FitProblem::finerThanDepth, 1, 0},
        {"the generic palette holds any byte", PicMachine::generic, 8, {1, 0, 0}, FitProblem::none, 0, 0},
        {"x68k has no 24 bits", PicMachine::x68k, 24, {0, 0, 0}, FitProblem::depthNotOnMachine, 0, 0},
        {"x68k has no 12 bits", PicMachine::x68k, 12, {0, 0, 0}, FitProblem::depthNotOnMachine, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels pixels{static_cast<int>(c.rgb.size() / 3), c.rgb, {}, {}};
        EncoderPicture picture;
        FitResult fit = fitColours(pixels.source(), FitRequest{c.machine, c.depth, false}, picture);
        EXPECT_EQ(fit.problem, c.problem);
        if (c.problem == FitProblem::finerThanDepth) {
            EXPECT_EQ(fit.x, c.x);
            EXPECT_EQ(fit.y, 0);
        }
        if (c.problem == FitProblem::depthNotOnMachine) continue;
        fit = fitColours(pixels.source(), FitRequest{c.machine, c.depth, true}, picture);
        EXPECT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(picture.codes[0], c.quantisedCode);
    }
}

TEST(ColourFit, TooManyColoursStayRefusedWhenQuantising) {
    Pixels pixels = greys(17);
    EncoderPicture picture;
    FitResult fit = fitColours(pixels.source(), FitRequest{PicMachine::x68k, 4, true}, picture);
    EXPECT_EQ(fit.problem, FitProblem::tooManyColours);
    EXPECT_EQ(fit.colours, 17);
    EXPECT_EQ(fit.limit, 16);
}

// The colour the decoder's reader gives a new colour's code at a direct depth.
PixelWord decodedColour(int depth, uint32_t code) {
    switch (depth) {
        case 12: return colourP12(code);
        case 15: return colourP15(code);
        case 16: return colourP16(code);
        default: return colourP24(code);
    }
}

TEST(ColourFit, CodesGiveTheirColoursBack) {
    uint32_t code = 0;
    for (int depth : {12, 15, 16, 24}) {
        SCOPED_TRACE(depth);
        Pixels pixels{1, {depth == 12 ? uint8_t{51} : uint8_t{48}, 136, depth == 12 ? uint8_t{255} : uint8_t{248}}, {}, {}};
        EncoderPicture picture;
        ASSERT_EQ(fitColours(pixels.source(), FitRequest{PicMachine::generic, depth, false}, picture).problem,
                  FitProblem::none);
        code = picture.codes[0];
        PixelWord back = decodedColour(depth, code);
        EXPECT_EQ(redOf(back), pixels.rgb[0]);
        EXPECT_EQ(greenOf(back), pixels.rgb[1]);
        EXPECT_EQ(blueOf(back), pixels.rgb[2]);
    }
}

}  // namespace
