// PLACEHOLDER: replaced by the colour reader unit.
#include "pic/colour_readers.h"
void initColourCache(PicImage&) {}
void cacheInsert(PicImage&, PixelWord) {}
PixelWord cacheUse(PicImage&, uint16_t) { return 0; }
void chooseReader(PicImage&) {}
PixelWord readP4(PicImage&) { return 0; }
PixelWord readP8(PicImage&) { return 0; }
PixelWord readP12(PicImage&) { return 0; }
PixelWord readP15(PicImage&) { return 0; }
PixelWord readP16(PicImage&) { return 0; }
PixelWord readP24(PicImage&) { return 0; }
PixelWord readPmac(PicImage&) { return 0; }
PixelWord readP16m1(PicImage&) { return 0; }
PixelWord readP8va(PicImage&) { return 0; }
