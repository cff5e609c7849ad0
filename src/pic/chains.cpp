// The code map's cells and the bit-by-bit chain reader.
#include "pic/chains.h"

#include "pic/bit_reader.h"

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

// Each step goes one line down and marks the new point with the code that points
// back at the previous one. A step may leave the line (x below 0 or at the width or
// beyond) only in a damaged file: such a point gets no mark, but the chain goes on
// being read, and may come back into the line. Points below the last decoded line
// are not stored either. The position is kept wider than 16 bits so that no chain,
// however long, can wrap it round into the picture again.
void readChain(PicImage& picture, int x, int y) { readChainFrom(picture, x, y, 0); }

void readChainFrom(PicImage& picture, long cx, long cy, long count) {
    for (;;) {
        ++cy;
        int code;
        if (getBit(picture.in) == 1) {
            if (getBit(picture.in) == 1) {
                cx += 1;
                code = 3;
            } else {
                code = 4;
            }
        } else if (getBit(picture.in) == 1) {
            cx -= 1;
            code = 5;
        } else if (getBit(picture.in) == 1) {
            if (getBit(picture.in) == 1) {
                cx += 2;
                code = 2;
            } else {
                cx -= 2;
                code = 6;
            }
        } else {
            trace(picture, Event::chainEndTrace, count);
            return;
        }
        if (cy < picture.lines && cx >= 0 && cx < picture.width) {
            setCode(picture, static_cast<int>(cx), static_cast<int>(cy), code);
        }
        trace(picture, Event::chainStepTrace, cx, cy);
        ++count;
    }
}
