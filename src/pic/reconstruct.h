// Picture reconstruction: from change points and chains to pixel lines.
#pragma once

#include <cstdint>

#include "pic/pic_image.h"

// Decodes the picture and hands every output line, top line first, through the
// line hooks (split of type word 0x0021, widening, dither) to the writer's line
// operation. 0 when every line was handed on, 1 when the memory for decoding could
// not be had (nothing was handed on).
int decodePicture(PicImage& picture, void* writerContext, LineOperation writeLine);

// The 4-bit code of pixel (x, y) in the code map: high half of byte x/2 for even x,
// low half for odd x.
void setCode(PicImage& picture, int x, int y, int code);
int getCode(const PicImage& picture, int x, int y);

// Reads one chain from the change point (x, y), marking the code map below it.
void readChain(PicImage& picture, int x, int y);

// Type word 0x0021: each 16-bit code of the line becomes two palette pixels in
// splitLine (low byte first); gives splitLine.
PixelWord* splitPairs(PicImage& picture, const PixelWord* line);
