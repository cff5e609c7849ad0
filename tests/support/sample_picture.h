// The picture behind samples/sample.pic, built the same way every time so that the
// committed file can be checked against a fresh encoding.
#pragma once

#include "support/pic_encoder.h"

// An X68000 picture of 15-bit colour, 256x192 with the 13:9 aspect: a sky that
// darkens towards the top, a sun, a row of houses, striped fields, a small chequer
// board, a shaded ball and a colour bar, with a "/MM/" comment naming the author.
PicPicture samplePicture();
