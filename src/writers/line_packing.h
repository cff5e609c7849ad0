// The ways writers turn a pixel line into the bytes of one stored line.
#pragma once

#include <cstdint>

#include "pic/pixel.h"

// Three bytes a pixel: red, green, blue.
inline uint8_t* packRgb(uint8_t* out, const PixelWord* line, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        *out++ = redOf(line[i]);
        *out++ = greenOf(line[i]);
        *out++ = blueOf(line[i]);
    }
    return out;
}

// Three bytes a pixel: blue, green, red.
inline uint8_t* packBgr(uint8_t* out, const PixelWord* line, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        *out++ = blueOf(line[i]);
        *out++ = greenOf(line[i]);
        *out++ = redOf(line[i]);
    }
    return out;
}

// One byte a pixel: its index.
inline uint8_t* packIndices(uint8_t* out, const PixelWord* line, int32_t width) {
    for (int32_t i = 0; i < width; ++i) *out++ = indexOf(line[i]);
    return out;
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
