// PLACEHOLDER: replaced by the reconstruction unit.
#include "pic/reconstruct.h"
int decodePicture(PicImage&, void*, LineOperation) { return 1; }
void setCode(PicImage&, int, int, int) {}
int getCode(const PicImage&, int, int) { return 0; }
void readChain(PicImage&, int, int) {}
PixelWord* splitPairs(PicImage& picture, const PixelWord*) { return picture.splitLine.get(); }
