// Chains and the code map: a chain carries the colour of a change point down the
// following lines, one step a line, and every point it reaches is marked in the
// 4-bit code map with the code that points back at the point above it (see
// reconstruct.h for the steps and their codes).
#pragma once

#include <cstdint>

#include "pic/pic_image.h"

// The 4-bit code of pixel (x, y) in the code map: high half of byte x/2 for even x,
// low half for odd x.
void setCode(PicImage& picture, int x, int y, int code);
int getCode(const PicImage& picture, int x, int y);

// Reads the chain of the change point (x, y) from bit pos of the reader (which the
// caller holds, see bit_reader.h) up to its end code, marking the code map below the
// point, and gives the position after it. Traced tells each step and the end to the
// detailed trace.
template <bool Traced>
uint32_t takeChain(PicImage& picture, uint32_t pos, long x, long y);
