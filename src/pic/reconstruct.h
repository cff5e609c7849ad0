// Picture reconstruction: from change points and chains to pixel lines.
//
// The picture is one walk over all pixels in reading order, lines joined end to
// end, that stops at change points. The data after the header:
//
//   first length (run-length code, normally 1)
//   repeated until the last pixel:
//     colour      see colour_readers.h
//     chain flag  1 bit; 1: chain steps follow, up to the end code
//     length      run-length code: the distance to the next change point
//
// A chain carries the change point's colour straight down: each step goes one line
// down and moves x, and the point it reaches takes the colour of the point above it:
//
//   bits      1 1   1 0   0 1   0 0 1 1   0 0 1 0   0 0 0
//   x moves   +1    0     -1    +2        -2        end of chain
//   code      3     4     5     2         6
//
// A pixel with code k takes the colour of pixel x + k - 4 of the line above, and
// that colour goes on to the right until the next change point. The codes live in a
// map of 4 bits a pixel for the whole picture (high half of a byte for even x, low
// half for odd x); colours are kept for two lines only.
#pragma once

#include <cstdint>

#include "pic/pic_image.h"

// The set-up of decoding: the two line buffers, the colour cache and reader and the
// code-map table. 0 when everything is there; 1 (after the message) when the memory
// is not, and no line could ever be decoded. The driver calls it before it opens the
// writer, so that such a picture touches no file; decodePicture calls it itself when
// nobody did.
int prepareDecoding(PicImage& picture);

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
// Reads the rest of a chain whose last point was (cx, cy), after count steps (the
// count goes into the trace at its end).
void readChainFrom(PicImage& picture, long cx, long cy, long count);

// Type word 0x0021: each 16-bit code of the line becomes two palette pixels in
// splitLine (low byte first); gives splitLine.
PixelWord* splitPairs(PicImage& picture, const PixelWord* line);
