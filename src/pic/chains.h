// Chains and the code map: a chain carries the colour of a change point down the
// following lines, one step a line, and every point it reaches is marked in the
// 4-bit code map with the code that points back at the point above it (see
// reconstruct.h for the steps and their codes).
#pragma once

#include "pic/pic_image.h"

// The 4-bit code of pixel (x, y) in the code map: high half of byte x/2 for even x,
// low half for odd x.
void setCode(PicImage& picture, int x, int y, int code);
int getCode(const PicImage& picture, int x, int y);

// Reads one chain from the change point (x, y), marking the code map below it.
void readChain(PicImage& picture, int x, int y);
// Reads the rest of a chain whose last point was (cx, cy), after count steps (the
// count goes into the trace at its end).
void readChainFrom(PicImage& picture, long cx, long cy, long count);
