// Ordered-dither colour reduction: the five threshold patterns, the threshold tables
// made from the chosen pattern for each picture, the fixed palettes of 8 and 16
// colours, and the three reducers that write a colour number into the index byte of
// each pixel word while leaving its colour bytes alone.
//
// The pattern cell of pixel x on the n-th line handed to a reducer is
//   row (n modulo 8), column (x modulo 8),
// counted afresh from the left edge of every line. A component reaches the next
// level where it plus the cell's threshold crosses a multiple of 256.
#include "lineproc/dither.h"

#include "pic/pic_open.h"

namespace {

using PatternTable = std::array<uint8_t, 64>;

constexpr int kPatternCount = 5;

// The 8x8 Bayer index matrix, built by doubling: M(1) = (0), and M(2n) is made of
// four copies of 4 * M(n), to which the top left block adds 0, the top right 2, the
// bottom left 3 and the bottom right 1. Every size is kept with a row stride of 8.
constexpr PatternTable buildBayer8() {
    constexpr uint8_t blockOffset[2][2] = {{0, 2}, {3, 1}};
    PatternTable matrix{};
    for (int size = 1; size < 8; size *= 2) {
        PatternTable doubled{};
        for (int row = 0; row < 2 * size; ++row) {
            for (int column = 0; column < 2 * size; ++column) {
                int inner = matrix[(row % size) * 8 + column % size];
                doubled[row * 8 + column] = static_cast<uint8_t>(4 * inner + blockOffset[row / size][column / size]);
            }
        }
        matrix = doubled;
    }
    return matrix;
}

// An 8x8 pattern that repeats a 4x4 block (given row by row) twice across and twice
// down.
constexpr PatternTable tile4x4(const std::array<uint8_t, 16>& block) {
    PatternTable pattern{};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) pattern[row * 8 + column] = block[(row % 4) * 4 + column % 4];
    return pattern;
}

// The offset of the pattern row for this line. The row counter advances once per
// call, so a line handed on twice is dithered with two consecutive rows. The mask
// keeps the row in range, and in step, when the 16-bit counter wraps past 32767.
int nextRowOffset(LineProcessing& lines) {
    int row = lines.ditherRow & 7;
    lines.ditherRow = static_cast<int16_t>(lines.ditherRow + 1);
    return row * 8;
}

}  // namespace

const std::array<uint8_t, 64> ditherPatterns[kPatternCount] = {
    buildBayer8(),
    // Four times the 4x4 Bayer matrix.
    tile4x4({0, 32, 8, 40, /**/ 48, 16, 56, 24, /**/ 12, 44, 4, 36, /**/ 60, 28, 52, 20}),
    tile4x4({40, 16, 24, 32, /**/ 48, 0, 8, 56, /**/ 28, 36, 44, 20, /**/ 12, 60, 52, 4}),
    tile4x4({48, 16, 32, 56, /**/ 44, 0, 8, 24, /**/ 28, 12, 4, 40, /**/ 60, 36, 20, 52}),
    // Not a permutation: 15 once, 48 and 52 twice each, no 16, 24 or 56.
    tile4x4({0, 4, 32, 36, /**/ 15, 20, 48, 52, /**/ 40, 44, 8, 12, /**/ 52, 60, 48, 28}),
};

// 8 colours: bit 0 blue, bit 1 red, bit 2 green; entries 8 to 15 repeat 0 to 7.
const uint8_t palette8[16 * 3] = {
    0,   0,   0,   /**/ 0,   0,   255, /**/ 255, 0,   0,   /**/ 255, 0,   255,  // 0-3
    0,   255, 0,   /**/ 0,   255, 255, /**/ 255, 255, 0,   /**/ 255, 255, 255,  // 4-7
    0,   0,   0,   /**/ 0,   0,   255, /**/ 255, 0,   0,   /**/ 255, 0,   255,  // 8-11
    0,   255, 0,   /**/ 0,   255, 255, /**/ 255, 255, 0,   /**/ 255, 255, 255,  // 12-15
};

// 16 colours: bit 0 blue, bit 1 red, bits 2 and 3 a green level 0 to 3 (0, 85, 170,
// 255).
const uint8_t palette16[16 * 3] = {
    0,   0,   0,   /**/ 0,   0,   255, /**/ 255, 0,   0,   /**/ 255, 0,   255,  // 0-3
    0,   85,  0,   /**/ 0,   85,  255, /**/ 255, 85,  0,   /**/ 255, 85,  255,  // 4-7
    0,   170, 0,   /**/ 0,   170, 255, /**/ 255, 170, 0,   /**/ 255, 170, 255,  // 8-11
    0,   255, 0,   /**/ 0,   255, 255, /**/ 255, 255, 0,   /**/ 255, 255, 255,  // 12-15
};

const uint8_t* setupDither(LineProcessing& lines, uint16_t request) {
    // The command line gives patterns 0 to 4; any other number takes the 8x8 pattern,
    // as an unknown pattern digit on the command line does.
    int pattern = request >> 8;
    if (pattern >= kPatternCount) pattern = 0;
    const PatternTable& p = ditherPatterns[pattern];
    ThresholdTables& tables = lines.thresholds;
    for (int i = 0; i < 64; ++i) {
        tables.t2[i] = static_cast<uint8_t>(2 * p[i]);
        tables.t1[i] = p[i];
        tables.th[i] = static_cast<uint8_t>(p[i] / 2);
    }

    lines.dither = static_cast<int16_t>(request);
    switch (request & 0xFF) {
    case 3:
        lines.ditherLine = ditherTo8;
        return palette8;
    case 4:
        lines.ditherLine = ditherTo16;
        return palette16;
    default:
        lines.ditherLine = ditherTo256;
        lines.ditherPalette = build256Palette(lines.memory, lines.events);
        return lines.ditherPalette.get();
    }
}

namespace {

// Each row of the dither uses eight thresholds per table, one per column modulo 8.
// The line goes in groups of eight pixels with the thresholds held in eight-lane
// arrays, which the compiler can work on several lanes at a time; the pixels left
// over at the end take theirs by column. Each pixel keeps its colour bytes and gets
// the colour number in its index byte.
template <class Reduce>
void ditherRowOf(PixelWord* line, int width, const uint8_t* first, const uint8_t* second, Reduce reduce) {
    uint32_t a[8], b[8];
    for (int k = 0; k < 8; ++k) {
        a[k] = first[k];
        b[k] = second[k];
    }
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        for (int k = 0; k < 8; ++k) line[x + k] = (line[x + k] & 0xFFFFFFu) | reduce(line[x + k], a[k], b[k]) << 24;
    }
    for (; x < width; ++x) line[x] = (line[x] & 0xFFFFFFu) | reduce(line[x], a[x & 7], b[x & 7]) << 24;
}

constexpr uint32_t redPart(PixelWord p) { return p & 0xFF; }
constexpr uint32_t greenPart(PixelWord p) { return p >> 8 & 0xFF; }
constexpr uint32_t bluePart(PixelWord p) { return p >> 16 & 0xFF; }

}  // namespace

void ditherTo8(LineProcessing& lines, PixelWord* line) {
    const uint8_t* t2 = lines.thresholds.t2 + nextRowOffset(lines);
    ditherRowOf(line, lines.outWidth, t2, t2, [](PixelWord p, uint32_t t, uint32_t) {
        uint32_t red = (redPart(p) + t) >> 8;
        uint32_t green = (greenPart(p) + t) >> 8;
        uint32_t blue = (bluePart(p) + t) >> 8;
        return 4 * green + 2 * red + blue;
    });
}

void ditherTo16(LineProcessing& lines, PixelWord* line) {
    int row = nextRowOffset(lines);
    ditherRowOf(line, lines.outWidth, lines.thresholds.t2 + row, lines.thresholds.t1 + row,
                [](PixelWord p, uint32_t t2, uint32_t t1) {
                    uint32_t red = (redPart(p) + t2) >> 8;
                    uint32_t green = (greenPart(p) + t1) * 3 >> 8;
                    uint32_t blue = (bluePart(p) + t2) >> 8;
                    return 4 * green + 2 * red + blue;
                });
}

void ditherTo256(LineProcessing& lines, PixelWord* line) {
    int row = nextRowOffset(lines);
    ditherRowOf(line, lines.outWidth, lines.thresholds.th + row, lines.thresholds.t1 + row,
                [](PixelWord p, uint32_t half, uint32_t t1) {
                    uint32_t red = (redPart(p) + half) * 7 >> 8;
                    uint32_t green = (greenPart(p) + half) * 7 >> 8;
                    uint32_t blue = (bluePart(p) + t1) * 3 >> 8;
                    return 32 * green + 4 * red + blue;
                });
}
