// PLACEHOLDER: replaced by the PIC open unit.
#include "pic/pic_open.h"
std::unique_ptr<PicImage> openPic(const char*, int) { return nullptr; }
void parseMmHeader(PicImage&) {}
void closePic(std::unique_ptr<PicImage>) {}
std::unique_ptr<uint8_t[]> build256Palette() { return nullptr; }
