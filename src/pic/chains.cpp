// The code map's cells.
#include "pic/chains.h"

void setCode(PicImage& picture, int x, int y, int code) {
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.lines) return;
    // For odd x the code fills the low half, so an unmasked bit 4 would change the left
    // neighbour's code in the high half.
    markCode(picture.decoder.codeMap.rows[y], static_cast<unsigned>(x), static_cast<unsigned>(code) & 0x0Fu);
}

int getCode(const PicImage& picture, int x, int y) {
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.lines) return 0;
    return codeIn(picture.decoder.codeMap.rows[y], static_cast<unsigned>(x));
}
