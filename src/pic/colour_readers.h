// Colour readers and the 128-slot colour cache.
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
