// X68K aspect widening: wide pixels are corrected by inserting, after every N pixels
// of a line, the average of its two neighbours (a line (N+1)/N times as wide); tall
// pixels by handing every line on twice (line repeat, done by the decode loop).
#pragma once

#include <cstdint>

#include "lineproc/line_processing.h"
#include "pic/pic_image.h"

// The mode for the picture's aspect and the divisor asked for: N > 0 widening by
// (N+1)/N, -1 line repeat, 0 neither (and for a divisor of 0).
int16_t chooseWidening(const PicImage& picture, int16_t divisor);

// The widened width: W * (N + 1) / N, rounded up when N > 1. The product is formed
// in 32 bits: wherever it fits in 16 bits this is the 16-bit result, and a wide
// picture whose product would wrap gets its true width instead of a short buffer
// that the line would overrun.
int32_t widenedWidth(int32_t width, int32_t divisor);

// Chooses the mode from the picture's aspectX:aspectY once per picture: sets widen
// and, when it widens, outWidth, outAspectX:outAspectY (1:1) and widenBuf. When the
// buffer cannot be had (after the noMemory event) the picture is handed on
// unwidened.
void setupWidening(LineProcessing& lines, const PicImage& picture, int16_t divisor);

// Widens one line into widenBuf and gives it (outWidth pixel words).
PixelWord* widenLine(LineProcessing& lines, const PixelWord* line);

// The average of two pixel words: each colour byte halved from the sum, the index
// byte of the first.
PixelWord averagePixel(PixelWord a, PixelWord b);
