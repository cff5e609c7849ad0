// The ways a pixel line becomes bytes: the stored lines of the writers and the rows
// the library hands out.
//
// The three-byte packings hand most of a line to packTriplesWide, which uses the
// processor's byte shuffles where it has them; what that leaves goes eight pixels at
// a time, built as three 64-bit words from shifted pixel words, and the pixels left
// over at the end of the line go byte by byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/pixel.h"

namespace packing {

// Eight pixel words whose low three bytes are, in memory order, the three bytes each
// pixel stores become those 24 bytes. On a little-endian machine byte 0 of a word is
// its lowest eight bits, so the words are laid end to end by shifting: a pixel's
// fourth byte is always masked off or shifted out.
inline void putEightTriples(uint8_t* out, const uint32_t (&p)[8]) {
    constexpr uint64_t low3 = 0x00FFFFFFu;
    uint64_t words[3] = {
        (p[0] & low3) | (p[1] & low3) << 24 | uint64_t{p[2]} << 48,
        (uint64_t{p[2]} >> 16 & 0xFF) | (p[3] & low3) << 8 | (p[4] & low3) << 32 | uint64_t{p[5]} << 56,
        (uint64_t{p[5]} >> 8 & 0xFFFF) | (p[6] & low3) << 16 | uint64_t{p[7]} << 40,
    };
    std::memcpy(out, words, sizeof words);
}

// The pixel word with its bytes reversed and moved down one: blue, green, red in its
// low three bytes.
inline uint32_t swapRedBlue(PixelWord p) { return __builtin_bswap32(p) >> 8; }

// Packs the first pixels of the line, three bytes each (blue first when swapped), with
// vector shuffles, writing nothing past width * 3 bytes of out; gives how many pixels
// it packed, 0 on a processor without the shuffles. The bytes are those of the
// scalar packings.
int32_t packTriplesWide(uint8_t* out, const PixelWord* line, int32_t width, bool swapped);

// Three bytes a pixel: red, green, blue, or blue, green, red when swapped.
template <bool Swapped>
uint8_t* packTriples(uint8_t* out, const PixelWord* line, int32_t width) {
    int32_t i = packTriplesWide(out, line, width, Swapped);
    out += 3 * i;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= width; i += 8, out += 24) {
            uint32_t group[8];
            for (int k = 0; k < 8; ++k) group[k] = Swapped ? swapRedBlue(line[i + k]) : line[i + k];
            putEightTriples(out, group);
        }
    }
    for (; i < width; ++i) {
        PixelWord p = line[i];
        *out++ = Swapped ? blueOf(p) : redOf(p);
        *out++ = greenOf(p);
        *out++ = Swapped ? redOf(p) : blueOf(p);
    }
    return out;
}

}  // namespace packing

// Three bytes a pixel: red, green, blue.
inline uint8_t* packRgb(uint8_t* out, const PixelWord* line, int32_t width) {
    return packing::packTriples<false>(out, line, width);
}

// Three bytes a pixel: blue, green, red.
inline uint8_t* packBgr(uint8_t* out, const PixelWord* line, int32_t width) {
    return packing::packTriples<true>(out, line, width);
}

// One byte a pixel: its index.
inline uint8_t* packIndices(uint8_t* out, const PixelWord* line, int32_t width) {
    for (int32_t i = 0; i < width; ++i) out[i] = indexOf(line[i]);
    return out + (width > 0 ? width : 0);
}

// Two pixels a byte, the left one's index in the high nibble, for `columns` columns
// of which only the first `pixels` have a pixel word behind them: a column without
// one (the last of an odd width) gives a 0 nibble.
inline uint8_t* packNibbles(uint8_t* out, const PixelWord* line, int32_t columns, int32_t pixels) {
    for (int32_t i = 0; i < columns; i += 2) {
        uint8_t left = indexOf(line[i]) & 0x0F;
        uint8_t right = i + 1 < pixels ? indexOf(line[i + 1]) & 0x0F : 0;
        *out++ = static_cast<uint8_t>(left << 4 | right);
    }
    return out;
}
