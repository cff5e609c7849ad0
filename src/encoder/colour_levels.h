// The colours a PIC depth or palette shows, as the decoder gives them back, and the
// nearest of them to any colour:
//
//   bytes            every 8-bit value: 24 bits, and the generic machine's palette
//   fives            5 bits a component, each value times 8 (0, 8, ... 248): 15 bits
//   fivesIntensity   the X68000's palette and its 16 bits: 5 bits a component and an
//                    intensity bit that adds 4 to all three (0, 4, 8, ... 252)
//   fours            4 bits a component, each value times 17: 12 bits
//
// The nearest colour is nearest in squared distance, red, green and blue counting
// alike; the rounding keeps the error at half a level at most, where dropping the
// low bits would make it a whole level.
#pragma once

#include <cmath>
#include <cstdint>

#include "encoder/encode_pic.h"

enum class Levels : uint8_t { bytes, fives, fivesIntensity, fours };

// The levels of a direct depth (12, 15, 16, 24) and of a machine's palette.
inline Levels levelsOfDepth(int depth) {
    switch (depth) {
        case 12: return Levels::fours;
        case 15: return Levels::fives;
        case 16: return Levels::fivesIntensity;
        default: return Levels::bytes;
    }
}
inline Levels levelsOfPalette(PicMachine machine) {
    return machine == PicMachine::x68k ? Levels::fivesIntensity : Levels::bytes;
}

// The value of steps of `step` from `offset`, 0 to `most` steps, nearest to v.
inline int nearestStep(double v, int step, int offset, int most) {
    long k = std::lround((v - offset) / step);
    if (k < 0) k = 0;
    if (k > most) k = most;
    return static_cast<int>(k) * step + offset;
}

inline double squaredDistance(double r, double g, double b, PicPaletteColour c) {
    double dr = r - c.red, dg = g - c.green, db = b - c.blue;
    return dr * dr + dg * dg + db * db;
}

// The nearest colour the levels hold to (r, g, b), each from 0 to 255 (a mean may
// have a fraction). Of two as near, the one without the intensity bit.
inline PicPaletteColour nearestLevel(Levels levels, double r, double g, double b) {
    auto colour = [&](int step, int offset, int most) {
        return PicPaletteColour{static_cast<uint8_t>(nearestStep(r, step, offset, most)),
                                static_cast<uint8_t>(nearestStep(g, step, offset, most)),
                                static_cast<uint8_t>(nearestStep(b, step, offset, most))};
    };
    switch (levels) {
        case Levels::bytes: return colour(1, 0, 255);
        case Levels::fives: return colour(8, 0, 31);
        case Levels::fours: return colour(17, 0, 15);
        case Levels::fivesIntensity: {
            PicPaletteColour plain = colour(8, 0, 31), bright = colour(8, 4, 31);
            return squaredDistance(r, g, b, bright) < squaredDistance(r, g, b, plain) ? bright : plain;
        }
    }
    return {};
}

// Whether the levels hold the colour exactly.
inline bool levelsHold(Levels levels, PicPaletteColour c) {
    PicPaletteColour near = nearestLevel(levels, c.red, c.green, c.blue);
    return near.red == c.red && near.green == c.green && near.blue == c.blue;
}
