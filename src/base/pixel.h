// The pixel word: one pixel of a decoded line.
//
//   bits 31..24   23..16   15..8    7..0
//        index    blue     green    red
//
// The index is the palette index of a 4- or 8-bit picture, the colour number written
// by the dither, or 0 for direct colour as decoded. Writers of direct-colour files
// take the three colour bytes; writers of palette files and the PC-9801 display take
// the index.
#pragma once

#include <cstdint>

using PixelWord = uint32_t;

constexpr uint8_t redOf(PixelWord p) { return static_cast<uint8_t>(p); }
constexpr uint8_t greenOf(PixelWord p) { return static_cast<uint8_t>(p >> 8); }
constexpr uint8_t blueOf(PixelWord p) { return static_cast<uint8_t>(p >> 16); }
constexpr uint8_t indexOf(PixelWord p) { return static_cast<uint8_t>(p >> 24); }

constexpr PixelWord makePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t index = 0) {
    return static_cast<PixelWord>(red) | static_cast<PixelWord>(green) << 8 | static_cast<PixelWord>(blue) << 16 |
           static_cast<PixelWord>(index) << 24;
}

// A palette is an array of 3-byte entries (red, green, blue), indexed by colour
// number; a picture of depth d has 2^d entries (16 or 256).
using PaletteBytes = const uint8_t*;

// Where a finished pixel line goes: an operation and its context. A LineWriter tells
// whether it took the line (false: it could not, and nothing more should come).
using LineOperation = void (*)(void* context, const PixelWord* line);
using LineWriter = bool (*)(void* context, const PixelWord* line);
