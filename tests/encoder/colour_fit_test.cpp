// Fitting colours to a depth: the default depths, the palette's order, the nearest
// colours by default and the refusals with what they name when exact, and
// transparency.
#include <gtest/gtest.h>

#include "base/pixel.h"
#include "encoder/colour_fit.h"
#include "encoder/decoded_picture.h"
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
        FitRequest request = requestFor(c.machine, 0, false);
        FitResult fit = fitColours(pixels.source(), request, picture);
        EXPECT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(fit.depth, c.depth);
        EXPECT_EQ(picture.depth, c.depth);
    }
}

// What the input states decides first, where the machine has it; transparency keeps
// a palette; the colours decide last.
TEST(ColourFit, TheDefaultDepthFollowsWhatTheInputStates) {
    struct Case {
        const char* what;
        int indexBits;
        std::vector<int> significant;
        std::vector<uint8_t> rgb;   // two pixels
        PicMachine machine;
        int depth;
    };
    const std::vector<uint8_t> two = {8, 8, 8, 16, 16, 16};
    const std::vector<uint8_t> bright = {8, 8, 8, 12, 12, 12};  // the intensity bit
    const Case cases[] = {
        {"indices of 8 bits, two colours", 8, {}, two, PicMachine::x68k, 8},
        {"indices of 2 bits", 2, {}, two, PicMachine::x68k, 4},
        {"sBIT 5,5,5", 0, {5, 5, 5}, two, PicMachine::x68k, 15},
        {"sBIT 5,5,5 and the intensity bit", 0, {5, 5, 5}, bright, PicMachine::x68k, 16},
        {"sBIT 6,6,6", 0, {6, 6, 6}, two, PicMachine::x68k, 16},
        {"sBIT 5,6,5", 0, {5, 6, 5}, two, PicMachine::x68k, 16},
        {"sBIT 4,4,4 on the generic machine", 0, {4, 4, 4}, two, PicMachine::generic, 12},
        {"sBIT 4,4,4 on the X68000, which lacks 12 bits", 0, {4, 4, 4}, two, PicMachine::x68k, 4},
        {"sBIT 8,8,8 on the generic machine", 0, {8, 8, 8}, two, PicMachine::generic, 24},
        {"sBIT of no depth", 0, {3, 3, 3}, two, PicMachine::x68k, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels pixels{2, c.rgb, {}, {}};
        if (c.indexBits != 0) {
            pixels.indices = {0, 1};
            pixels.palette = {{c.rgb[0], c.rgb[1], c.rgb[2]}, {c.rgb[3], c.rgb[4], c.rgb[5]}};
        }
        ColourSource source = pixels.source();
        source.indexBits = c.indexBits;
        for (std::size_t i = 0; i < c.significant.size(); ++i) source.significantBits[i] = c.significant[i];
        EncoderPicture picture;
        FitResult fit = fitColours(source, requestFor(c.machine, 0), picture);
        EXPECT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(fit.depth, c.depth);
    }
}

TEST(ColourFit, APaletteKeepsItsOrder) {
    // Indices that fit the depth stay as they are, unused entries and all.
    Pixels indexed{2, {8, 8, 8, 0, 0, 0}, {3, 1}, {{1, 1, 1}, {0, 0, 0}, {9, 9, 9}, {8, 8, 8}}};
    EncoderPicture picture;
    FitRequest generic = requestFor(PicMachine::generic, 4, false);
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
    ASSERT_EQ(fitColours(plain.source(), requestFor(PicMachine::x68k, 8, false), picture).problem, FitProblem::none);
    EXPECT_EQ(picture.codes, (std::vector<uint32_t>{0, 1, 0}));
}

// The colour the decoder gives a pixel's code back as: its palette entry, or the
// direct colour.
PicPaletteColour shownColour(const EncoderPicture& picture, std::size_t p);

TEST(ColourFit, TheDefaultTakesTheNearestColourAndExactRefuses) {
    struct Case {
        const char* what;
        PicMachine machine;
        int depth;
        std::vector<uint8_t> rgb;
        FitProblem exactProblem;   // with exact
        int x;                     // the pixel it names, which the default makes:
        PicPaletteColour nearest;
    };
    const Case cases[] = {
        // 13 is nearer 16 than 8, where dropping the low bits would give 8.
        {"15 bits", PicMachine::x68k, 15, {8, 8, 8, 13, 8, 8}, FitProblem::finerThanDepth, 1, {16, 8, 8}},
        {"16 bits, intensity on two of three", PicMachine::x68k, 16, {12, 12, 8}, FitProblem::finerThanDepth, 0,
         {12, 12, 12}},
        {"16 bits, intensity on all three", PicMachine::x68k, 16, {12, 12, 12}, FitProblem::none, 0, {12, 12, 12}},
        {"16 bits, white", PicMachine::x68k, 16, {255, 255, 255}, FitProblem::finerThanDepth, 0, {252, 252, 252}},
        {"12 bits, not a multiple of 17", PicMachine::generic, 12, {17, 34, 47}, FitProblem::finerThanDepth, 0,
         {17, 34, 51}},
        {"24 bits hold everything", PicMachine::generic, 24, {1, 2, 3}, FitProblem::none, 0, {1, 2, 3}},
        {"the X68000 palette", PicMachine::x68k, 8, {0, 0, 0, 7, 1, 3}, FitProblem::finerThanDepth, 1, {8, 0, 0}},
        {"the generic palette holds any byte", PicMachine::generic, 8, {1, 0, 0}, FitProblem::none, 0, {1, 0, 0}},
        {"x68k has no 24 bits", PicMachine::x68k, 24, {0, 0, 0}, FitProblem::depthNotOnMachine, 0, {}},
        {"x68k has no 12 bits", PicMachine::x68k, 12, {0, 0, 0}, FitProblem::depthNotOnMachine, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels pixels{static_cast<int>(c.rgb.size() / 3), c.rgb, {}, {}};
        EncoderPicture picture;
        FitRequest exact = requestFor(c.machine, c.depth, true);
        FitResult fit = fitColours(pixels.source(), exact, picture);
        EXPECT_EQ(fit.problem, c.exactProblem);
        if (c.exactProblem == FitProblem::finerThanDepth) {
            EXPECT_EQ(fit.x, c.x);
            EXPECT_EQ(fit.y, 0);
        }
        if (c.exactProblem == FitProblem::depthNotOnMachine) continue;
        fit = fitColours(pixels.source(), requestFor(c.machine, c.depth), picture);
        ASSERT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(fit.changes.rounded, c.exactProblem != FitProblem::none);
        PicPaletteColour shown = shownColour(picture, static_cast<std::size_t>(c.x));
        EXPECT_EQ(shown.red, c.nearest.red);
        EXPECT_EQ(shown.green, c.nearest.green);
        EXPECT_EQ(shown.blue, c.nearest.blue);
    }
}

TEST(ColourFit, TooManyColoursAreRefusedOnlyWhenExact) {
    Pixels pixels = greys(17);
    EncoderPicture picture;
    FitResult fit = fitColours(pixels.source(), requestFor(PicMachine::x68k, 4, true), picture);
    EXPECT_EQ(fit.problem, FitProblem::tooManyColours);
    EXPECT_EQ(fit.colours, 17);
    EXPECT_EQ(fit.limit, 16);
    fit = fitColours(pixels.source(), requestFor(PicMachine::x68k, 4), picture);
    ASSERT_EQ(fit.problem, FitProblem::none);
    EXPECT_EQ(fit.changes.quantisedFrom, 17);
    EXPECT_EQ(fit.changes.quantisedTo, 16);
    EXPECT_EQ(picture.palette.size(), 16u);
    // --colours asks for fewer; the depth follows it.
    FitRequest five = requestFor(PicMachine::x68k, 0);
    five.colours = 5;
    fit = fitColours(pixels.source(), five, picture);
    ASSERT_EQ(fit.problem, FitProblem::none);
    EXPECT_EQ(fit.depth, 4);
    EXPECT_EQ(fit.changes.quantisedTo, 5);
    EXPECT_EQ(picture.palette.size(), 5u);
}

// Transparency from each pixel's alpha: index 0 for transparent pixels, never for
// opaque ones; palettes of 4 bits for at most 15 opaque colours, else of 8.
TEST(ColourFit, TransparentPixelsTakeIndexZeroAndNoOtherDoes) {
    struct Case {
        const char* what;
        int opaqueColours;
        int depthAsked;
        int depth;          // the depth it gets
        int paletteColours; // opaque ones, after entry 0
    };
    const Case cases[] = {
        {"two opaque colours, black among them", 2, 0, 4, 2},
        {"15 opaque colours", 15, 0, 4, 15},
        {"16 opaque colours", 16, 0, 8, 16},
        {"16 opaque colours at 4 bits: 15 chosen", 16, 4, 4, 15},
        {"300 opaque colours: 255 chosen", 300, 0, 8, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each colour twice after a transparent pixel (white, which no opaque pixel is).
        const Pixels colours = greys(c.opaqueColours);
        Pixels pixels{c.opaqueColours * 3, {}, {}, {}};
        std::vector<uint8_t> alpha;
        for (int i = 0; i < c.opaqueColours; ++i) {
            const uint8_t* colour = colours.rgb.data() + 3 * i;
            pixels.rgb.insert(pixels.rgb.end(), {255, 255, 255});
            for (int twice = 0; twice < 2; ++twice) pixels.rgb.insert(pixels.rgb.end(), colour, colour + 3);
            alpha.insert(alpha.end(), {0, 255, 255});
        }
        ColourSource source = pixels.source();
        source.alpha = alpha.data();
        EncoderPicture picture;
        FitResult fit = fitColours(source, requestFor(PicMachine::x68k, c.depthAsked), picture);
        ASSERT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(fit.depth, c.depth);
        EXPECT_EQ(picture.palette.size(), static_cast<std::size_t>(c.paletteColours) + 1);
        for (std::size_t p = 0; p < alpha.size(); ++p) {
            ASSERT_EQ(picture.codes[p] == 0, alpha[p] == 0) << p;
            // Exact colours keep theirs.
            if (alpha[p] != 0 && fit.changes.quantisedFrom == 0) {
                EXPECT_EQ(picture.palette[picture.codes[p]].red, pixels.rgb[3 * p]);
                EXPECT_EQ(picture.palette[picture.codes[p]].green, pixels.rgb[3 * p + 1]);
            }
        }
    }
}

// A palette's transparent entry (tRNS) becomes entry 0, the other entries following
// in their order; a partly transparent entry is laid over the background.
TEST(ColourFit, ATransparentPaletteEntryBecomesEntryZero) {
    Pixels pixels{5, {}, {0, 1, 2, 3, 1}, {{8, 0, 0}, {16, 0, 0}, {24, 0, 0}, {32, 0, 0}}};
    for (uint8_t index : pixels.indices)
        pixels.rgb.insert(pixels.rgb.end(), {pixels.palette[index].red, 0, 0});
    ColourSource source = pixels.source();
    source.indexBits = 4;
    source.paletteAlpha = {255, 255, 0, 128};
    FitRequest request = requestFor(PicMachine::x68k, 0);
    request.background = {0, 0, 200};
    EncoderPicture picture;
    FitResult fit = fitColours(source, request, picture);
    ASSERT_EQ(fit.problem, FitProblem::none);
    EXPECT_EQ(fit.depth, 4);
    EXPECT_EQ(picture.codes, (std::vector<uint32_t>{1, 2, 0, 3, 2}));
    ASSERT_EQ(picture.palette.size(), 4u);
    const std::vector<uint8_t> reds = {24, 8, 16, 16};  // the transparent entry first
    for (std::size_t i = 0; i < reds.size(); ++i) EXPECT_EQ(picture.palette[i].red, reds[i]) << i;
    // 32 over 0, blue 0 over 200, half and half: 16 and 100, whose nearest is 104.
    EXPECT_EQ(picture.palette[3].blue, 104);
    EXPECT_EQ(fit.changes.composited, 1);

    request.exact = true;
    fit = fitColours(source, request, picture);
    EXPECT_EQ(fit.problem, FitProblem::partlyTransparent);
    EXPECT_EQ(fit.x, 3);
}

// At 15 and 16 bits transparent pixels are colour 0, and opaque black moves to the
// nearest other colour, but only in a picture that has transparent pixels.
TEST(ColourFit, OpaqueBlackLeavesColourZeroBesideTransparency) {
    struct Case {
        int depth;
        bool transparency;
        uint32_t blackCode;
    };
    const Case cases[] = {
        {15, true, 1},    // the lowest blue, (0, 0, 8)
        {16, true, 1},    // black with the intensity bit, (4, 4, 4)
        {15, false, 0},
        {16, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        SCOPED_TRACE(c.transparency);
        Pixels pixels{3, {0, 0, 0, 255, 255, 255, 248, 0, 0}, {}, {}};
        std::vector<uint8_t> alpha = {255, c.transparency ? uint8_t{0} : uint8_t{255}, 255};
        ColourSource source = pixels.source();
        source.alpha = alpha.data();
        EncoderPicture picture;
        FitResult fit = fitColours(source, requestFor(PicMachine::x68k, c.depth), picture);
        ASSERT_EQ(fit.problem, FitProblem::none);
        EXPECT_EQ(picture.codes[0], c.blackCode);
        if (c.transparency) {
            EXPECT_EQ(picture.codes[1], 0u);
        }
        EXPECT_EQ(fit.changes.movedOffZero, c.transparency ? 1 : 0);
        fit = fitColours(source, requestFor(PicMachine::x68k, c.depth, true), picture);
        EXPECT_EQ(fit.problem, c.transparency ? FitProblem::transparentColour : FitProblem::finerThanDepth);
    }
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

PicPaletteColour shownColour(const EncoderPicture& picture, std::size_t p) {
    uint32_t code = picture.codes[p];
    if (picture.depth <= 8) return picture.palette[code];
    PixelWord word = decodedColour(picture.depth, code);
    return {redOf(word), greenOf(word), blueOf(word)};
}

TEST(ColourFit, CodesGiveTheirColoursBack) {
    uint32_t code = 0;
    for (int depth : {12, 15, 16, 24}) {
        SCOPED_TRACE(depth);
        Pixels pixels{1, {depth == 12 ? uint8_t{51} : uint8_t{48}, 136, depth == 12 ? uint8_t{255} : uint8_t{248}}, {}, {}};
        EncoderPicture picture;
        ASSERT_EQ(fitColours(pixels.source(), requestFor(PicMachine::generic, depth, false), picture).problem,
                  FitProblem::none);
        code = picture.codes[0];
        PixelWord back = decodedColour(depth, code);
        EXPECT_EQ(redOf(back), pixels.rgb[0]);
        EXPECT_EQ(greenOf(back), pixels.rgb[1]);
        EXPECT_EQ(blueOf(back), pixels.rgb[2]);
    }
}

}  // namespace
