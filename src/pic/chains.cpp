// The code map's cells.
#include "pic/chains.h"

void setCode(PicImage& picture, int x, int y, int code) {
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.lines) return;
    uint8_t& cell = picture.decoder.codeMap[y][x / 2];
    if (x & 1) cell = static_cast<uint8_t>((cell & 0xF0) | (code & 0x0F));
    else cell = static_cast<uint8_t>((cell & 0x0F) | (code & 0x0F) << 4);
}

int getCode(const PicImage& picture, int x, int y) {
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.lines) return 0;
    uint8_t cell = picture.decoder.codeMap[y][x / 2];
    return (x & 1) ? cell & 0x0F : cell >> 4;
}
