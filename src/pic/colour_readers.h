// Colour readers and the 128-slot colour cache.
//
// A colour at a change point is, by depth and machine:
//
//   4 / 8 bits           | index 4 / 8 |                palette entry, index in byte 3
//   cached codings       | 1 | slot 7 |                 the colour of a cache slot
//                        | 0 | new colour fields |      stored in the cache
//
// The new colour fields, most significant bit first:
//
//   12 bits              | G 4 | R 4 | B 4 |            x17
//   15 bits              | G 5 | R 5 | B 5 |            x8
//   16 bits              | G 5 | R 5 | B 5 | I |        x8, I adds 4 to all
//   24 bits              | G 8 | R 8 | B 8 |
//   machine 3, 15 / 16   | (one unused bit at 16) R 5 | G 5 | B 5 |   x8
//   machine 1, 16 bits   | G 6 | R 5 | B 5 |            G x4; R, B x8, 4 added unless 0
//   machine 1, mode 2    | 16-bit code |                two palette indices, low first
//
// The slots form one circular list linked both ways; prev from the head walks from
// the most recent colour to the least recent, so next of the head is the slot a new
// colour overwrites. A slot number in the file names a slot, not a place in that
// order, so new colours must go exactly where the list says.
#pragma once

#include <cstdint>

#include "pic/pic_image.h"

// Allocates the 128 slots (the program ends with status 1 when it cannot) and links
// them: next of slot i is i+1, prev i-1, circular; the head is slot 0, so the first
// new colours go into slots 1, 2, 3, ..., 127, 0.
void initColourCache(PicImage& picture);
// Stores a new colour in the least recently used slot, which becomes the head.
void cacheInsert(PicImage& picture, PixelWord colour);
// Gives a slot's colour and makes the slot the most recent.
PixelWord cacheUse(PicImage& picture, uint16_t slot);

// Chooses readColour by depth and machine; for machine 1 mode 2 also sets depth 8
// and allocates splitLine. An unusable depth ends the program with status 1.
void chooseReader(PicImage& picture);

// A palette pixel: red, green and blue of the palette entry and the index in the top
// byte. A picture that carries no palette (machines 1 to 14 at 8 bits or less) gets
// a grey ramp instead: at 4 bits each component is the index times 17, at 8 bits the
// index itself. A palette always has 2^depth entries, so a 4-bit index read from a
// 4-bit picture and an 8-bit index from an 8-bit one always fit it.
PixelWord palettePixel(const PicImage& picture, uint8_t index, int bits);

PixelWord readP4(PicImage& picture);
PixelWord readP8(PicImage& picture);
PixelWord readP12(PicImage& picture);
PixelWord readP15(PicImage& picture);
PixelWord readP16(PicImage& picture);
PixelWord readP24(PicImage& picture);
PixelWord readPmac(PicImage& picture);
PixelWord readP16m1(PicImage& picture);
PixelWord readP8va(PicImage& picture);
