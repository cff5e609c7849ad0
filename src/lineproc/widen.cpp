// PLACEHOLDER: replaced by the widening unit.
#include "lineproc/widen.h"
void setupWidening(PicImage& picture, int16_t) { picture.widen = 0; }
PixelWord* widenLine(PicImage& picture, const PixelWord*) { return picture.widenBuf.get(); }
PixelWord averagePixel(PixelWord a, PixelWord) { return a; }
