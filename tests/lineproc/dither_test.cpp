// Ordered dither: the patterns and how they are built, the reducer and palette each
// request chooses, the thresholds each reducer applies at each cell, the colour
// numbers of black, white and the primaries, and the walk through rows and columns.
#include "lineproc/dither.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "base/allocation.h"
#include "support/event_log.h"

namespace {

int cell(int row, int column) { return row * 8 + column; }

TEST(DitherPatterns, TheFirstIsTheBayerMatrix) {
    const std::array<uint8_t, 8> firstRow = {0, 32, 8, 40, 2, 34, 10, 42};
    const std::array<uint8_t, 8> lastRow = {63, 31, 55, 23, 61, 29, 53, 21};
    const auto& bayer = ditherPatterns[0];
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(bayer[cell(0, column)], firstRow[column]);
        EXPECT_EQ(bayer[cell(7, column)], lastRow[column]);
    }
    EXPECT_EQ(std::set<uint8_t>(bayer.begin(), bayer.end()).size(), 64u);  // each of 0 to 63 once
    // Pattern 1 is the 4x4 Bayer matrix times four, which is the top left quarter of
    // the 8x8 one.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(ditherPatterns[1][cell(row, column)], bayer[cell(row, column)]);
}

TEST(DitherPatterns, RepeatEveryFourCellsOrEveryEight) {
    for (int pattern = 0; pattern < 5; ++pattern) {
        SCOPED_TRACE(pattern);
        bool repeatsAtFour = true;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                uint8_t value = ditherPatterns[pattern][cell(row, column)];
                EXPECT_LE(value, 63);
                repeatsAtFour = repeatsAtFour && value == ditherPatterns[pattern][cell(row % 4, column % 4)];
            }
        }
        EXPECT_EQ(repeatsAtFour, pattern != 0);
    }
}

// 8 colours: bit 0 blue, bit 1 red, bit 2 green, the upper half a copy. 16 colours:
// the same red and blue bits, green in four steps of 85.
TEST(DitherPalettes, FollowTheColourNumberBits) {
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        const uint8_t* e8 = palette8 + 3 * n;
        EXPECT_EQ(e8[0], n & 2 ? 255 : 0);
        EXPECT_EQ(e8[1], n & 4 ? 255 : 0);
        EXPECT_EQ(e8[2], n & 1 ? 255 : 0);
        const uint8_t* e16 = palette16 + 3 * n;
        EXPECT_EQ(e16[0], n & 2 ? 255 : 0);
        EXPECT_EQ(e16[1], (n >> 2) * 85);
        EXPECT_EQ(e16[2], n & 1 ? 255 : 0);
    }
}

struct SetupCase {
    uint16_t request;
    DitherLine reducer;
    const uint8_t* palette;  // nullptr: the record's own 256-colour palette
};

// The set-up's tests; an allocation filter that a test sets is cleared after it,
// whether it passed or not.
class DitherSetup : public ::testing::Test {
protected:
    void TearDown() override { setAllocationFilter(nullptr); }
};

TEST_F(DitherSetup, ChoosesReducerAndPaletteByTheLowByte) {
    const SetupCase cases[] = {
        {0x0003, ditherTo8, palette8},
        {0x0203, ditherTo8, palette8},  // the pattern does not change the choice
        {0x0004, ditherTo16, palette16},
        {0x0404, ditherTo16, palette16},
        {0x0008, ditherTo256, nullptr},
        {0x0108, ditherTo256, nullptr},
        {0x0005, ditherTo256, nullptr},  // any other colour bits: 256 colours
        {0x0100, ditherTo256, nullptr},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.request);
        LineProcessing lines;
        const uint8_t* palette = setupDither(lines, c.request);
        EXPECT_EQ(lines.dither, static_cast<int16_t>(c.request));
        EXPECT_EQ(lines.ditherLine, c.reducer);
        EXPECT_EQ(palette, c.palette ? c.palette : lines.ditherPalette.get());
        if (c.palette) {
            EXPECT_EQ(lines.ditherPalette, nullptr);
        }
    }
}

bool refuseEveryAllocation(uint16_t, uint16_t) { return false; }

struct NoMemoryCase {
    uint16_t request;
    const uint8_t* palette;  // what is given: a fixed palette, or nothing
};

// Without memory for the 256-colour palette there is no dither of 256 colours: the
// noMemory event with the palette's size, and nothing given. The fixed palettes of
// 8 and 16 colours need no memory.
TEST_F(DitherSetup, GivesNothingWithoutThe256ColourPalette) {
    const NoMemoryCase cases[] = {
        {0x0003, palette8},
        {0x0004, palette16},
        {0x0008, nullptr},
        {0x0208, nullptr},
    };
    setAllocationFilter(refuseEveryAllocation);
    for (const NoMemoryCase& c : cases) {
        SCOPED_TRACE(c.request);
        EventLog log;
        LineProcessing lines;
        lines.events = log.sink();
        const uint8_t* palette = setupDither(lines, c.request);
        EXPECT_EQ(palette, c.palette);
        EXPECT_EQ(lines.ditherPalette, nullptr);
        if (c.palette) {
            EXPECT_TRUE(log.events().empty());
        } else {
            ASSERT_EQ(log.kinds(), std::vector<Event>{Event::noMemory});
            EXPECT_EQ(log.events()[0].n[0], 256);
            EXPECT_EQ(log.events()[0].n[1], 3);
        }
    }
}

// A probe line reads back the threshold each reducer applies at each column of the
// row it is on. Block b (pixels 8b to 8b+7, b = 1 to maxStep) holds a colour that
// reaches the higher level exactly where the cell's threshold is at least b, so the
// number of blocks at the higher level in a column is that column's threshold.
struct ProbeCase {
    uint8_t colourBits;             // low byte of the request
    PixelWord (*probe)(int step);   // the colour of block `step`
    bool (*higher)(uint8_t number); // whether a colour number shows the higher level
    int maxStep;
    bool halved;                    // the threshold read back is p / 2 rather than p
    const char* what;
};

constexpr int kProbeBlocks = 64;

std::array<int, 8> readThresholds(const ProbeCase& probeCase, LineProcessing& lines) {
    std::vector<PixelWord> line(8 * kProbeBlocks);  // block 0 stays black
    for (int step = 1; step <= probeCase.maxStep; ++step)
        for (int column = 0; column < 8; ++column) line[8 * step + column] = probeCase.probe(step);
    lines.ditherLine(lines, line.data());
    std::array<int, 8> thresholds{};
    for (int step = 1; step <= probeCase.maxStep; ++step)
        for (int column = 0; column < 8; ++column) thresholds[column] += probeCase.higher(indexOf(line[8 * step + column]));
    return thresholds;
}

const ProbeCase kProbes[] = {
    // 8 colours: every component against 2p; grey 256 - 2b is white where p >= b.
    {3, [](int b) { return makePixel(256 - 2 * b, 256 - 2 * b, 256 - 2 * b); },
     [](uint8_t n) { return n == 7; }, 63, false, "8 colours"},
    // 16 colours: red and blue against 2p, green against p with three steps to 255:
    // green 171 - b is at level 2 where p >= b and at level 1 elsewhere.
    {4, [](int b) { return makePixel(256 - 2 * b, 0, 0); }, [](uint8_t n) { return n == 2; }, 63, false, "16 red"},
    {4, [](int b) { return makePixel(0, 0, 256 - 2 * b); }, [](uint8_t n) { return n == 1; }, 63, false, "16 blue"},
    {4, [](int b) { return makePixel(0, 171 - b, 0); }, [](uint8_t n) { return n == 8; }, 63, false, "16 green"},
    // 256 colours: red and green against p / 2 with seven steps, 147 - b is at level 4
    // where p / 2 >= b and at level 3 elsewhere; blue against p with three steps.
    {8, [](int b) { return makePixel(147 - b, 0, 0); }, [](uint8_t n) { return n == 4 * 4; }, 31, true, "256 red"},
    {8, [](int b) { return makePixel(0, 147 - b, 0); }, [](uint8_t n) { return n == 32 * 4; }, 31, true, "256 green"},
    {8, [](int b) { return makePixel(0, 0, 171 - b); }, [](uint8_t n) { return n == 2; }, 63, false, "256 blue"},
};

TEST(DitherReducers, ApplyTheChosenPatternCellByCell) {
    // The requested pattern number and the pattern it selects; numbers beyond 4
    // cannot come from the command line and take the 8x8 pattern.
    const std::pair<int, int> patterns[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {255, 0}};
    for (const ProbeCase& probeCase : kProbes) {
        for (auto [requested, used] : patterns) {
            SCOPED_TRACE(testing::Message() << probeCase.what << ", pattern " << requested);
            LineProcessing lines;
            lines.outWidth = 8 * kProbeBlocks;
            setupDither(lines, static_cast<uint16_t>(requested << 8 | probeCase.colourBits));
            // Sixteen lines: the rows run 0 to 7 and start again.
            for (int n = 0; n < 16; ++n) {
                std::array<int, 8> seen = readThresholds(probeCase, lines);
                for (int column = 0; column < 8; ++column) {
                    int p = ditherPatterns[used][cell(n % 8, column)];
                    EXPECT_EQ(seen[column], probeCase.halved ? p / 2 : p) << "line " << n << " column " << column;
                }
            }
        }
    }
}

// Each record keeps the thresholds of its own pattern: two pictures set up one after
// the other and dithered line by line in turn do not take each other's pattern.
TEST(DitherReducers, KeepThePatternOfTheirOwnRecord) {
    const int usedPatterns[2] = {0, 3};
    LineProcessing lines[2];
    for (int i = 0; i < 2; ++i) {
        lines[i].outWidth = 8 * kProbeBlocks;
        setupDither(lines[i], static_cast<uint16_t>(usedPatterns[i] << 8 | kProbes[0].colourBits));
    }
    for (int n = 0; n < 8; ++n) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << "pattern " << usedPatterns[i] << ", line " << n);
            std::array<int, 8> seen = readThresholds(kProbes[0], lines[i]);
            for (int column = 0; column < 8; ++column)
                EXPECT_EQ(seen[column], ditherPatterns[usedPatterns[i]][cell(n, column)]) << "column " << column;
        }
    }
}

// Colour numbers of plain colours: one where the pattern value is 0, one where it is
// 1, one for every other cell.
struct PlainCase {
    uint8_t colourBits;
    PixelWord colour;
    uint8_t atZero, atOne, elsewhere;
};

TEST(DitherReducers, NumberPlainColours) {
    const PlainCase cases[] = {
        {3, makePixel(0, 0, 0), 0, 0, 0},
        {3, makePixel(255, 255, 255), 0, 7, 7},
        {3, makePixel(255, 0, 0), 0, 2, 2},
        {3, makePixel(0, 255, 0), 0, 4, 4},
        {3, makePixel(0, 0, 255), 0, 1, 1},
        {3, makePixel(128, 128, 128), 0, 0, 0},  // 2p never reaches 128
        {4, makePixel(0, 0, 0), 0, 0, 0},
        {4, makePixel(255, 255, 255), 8, 15, 15},  // green level 2 where p is 0
        {4, makePixel(0, 255, 0), 8, 12, 12},
        {4, makePixel(0, 85, 0), 0, 4, 4},
        {8, makePixel(0, 0, 0), 0, 0, 0},
        {8, makePixel(255, 255, 255), 6 * 32 + 6 * 4 + 2, 6 * 32 + 6 * 4 + 3, 255},
        {8, makePixel(255, 0, 0), 6 * 4, 6 * 4, 7 * 4},
        {8, makePixel(0, 0, 255), 2, 3, 3},
    };
    for (const PlainCase& c : cases) {
        for (int pattern = 0; pattern < 5; ++pattern) {
            SCOPED_TRACE(testing::Message() << "bits " << int(c.colourBits) << " colour " << std::hex << c.colour
                                            << " pattern " << pattern);
            LineProcessing lines;
            lines.outWidth = 16;
            setupDither(lines, static_cast<uint16_t>(pattern << 8 | c.colourBits));
            for (int row = 0; row < 8; ++row) {
                std::vector<PixelWord> line(16, c.colour | 0xAB000000u);  // a stale index to overwrite
                lines.ditherLine(lines, line.data());
                for (int x = 0; x < 16; ++x) {
                    int p = ditherPatterns[pattern][cell(row, x % 8)];
                    uint8_t expected = p == 0 ? c.atZero : p == 1 ? c.atOne : c.elsewhere;
                    ASSERT_EQ(line[x], (c.colour & 0x00FFFFFFu) | static_cast<PixelWord>(expected) << 24)
                        << "row " << row << " x " << x;
                }
            }
        }
    }
}

// A line handed on twice takes two consecutive rows, also across the end of the
// pattern and when the 16-bit row counter wraps.
TEST(DitherReducers, TakeConsecutiveRowsForARepeatedLine) {
    const int16_t starts[] = {0, 3, 7, 32767, -1};
    for (int16_t start : starts) {
        SCOPED_TRACE(start);
        LineProcessing lines;
        lines.outWidth = 8 * kProbeBlocks;
        setupDither(lines, 3);
        lines.ditherRow = start;
        for (int pass = 0; pass < 2; ++pass) {
            int row = (start + pass) & 7;
            std::array<int, 8> seen = readThresholds(kProbes[0], lines);
            for (int column = 0; column < 8; ++column) EXPECT_EQ(seen[column], ditherPatterns[0][cell(row, column)]);
        }
        EXPECT_EQ(lines.ditherRow, static_cast<int16_t>(start + 2));
    }
}

// Columns count from the left edge of each line, and nothing past outWidth changes.
TEST(DitherReducers, CountColumnsFromTheLeftOfAnyWidth) {
    const int16_t widths[] = {1, 5, 13, 21};
    for (int16_t width : widths) {
        SCOPED_TRACE(width);
        LineProcessing lines;
        lines.outWidth = width;
        setupDither(lines, 3);
        for (int row = 0; row < 2; ++row) {
            const PixelWord white = makePixel(255, 255, 255);
            std::vector<PixelWord> line(width + 1, white);
            lines.ditherLine(lines, line.data());
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(indexOf(line[x]), ditherPatterns[0][cell(row, x % 8)] == 0 ? 0 : 7) << "x " << x;
            EXPECT_EQ(line[width], white);
        }
    }
}

}  // namespace
