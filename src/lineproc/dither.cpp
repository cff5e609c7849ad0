// PLACEHOLDER: replaced by the dither unit.
#include "lineproc/dither.h"
const uint8_t ditherPatterns[5][64] = {};
const uint8_t palette8[16 * 3] = {};
const uint8_t palette16[16 * 3] = {};
const uint8_t* setupDither(PicImage&, uint16_t) { return palette16; }
void ditherTo8(PicImage&, PixelWord*) {}
void ditherTo16(PicImage&, PixelWord*) {}
void ditherTo256(PicImage&, PixelWord*) {}
