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
//
// Lines are decoded one at a time, top first, as the caller asks for them; the walk
// stops at the end of each line and goes on from there at the next call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pic/pic_image.h"

// The set-up of decoding: the two line buffers, the colour cache, the reader's
// problems told, the split line of two pixels a code and the code-map table. ok when
// everything is there; noMemory (after decodeNoMemory) when the memory is not, and
// no line could ever be decoded; noFixedMemory when the colour cache cannot be had
// and badDepth for a depth without a colour reader. The program calls it before it
// opens the writer, so that such a picture touches no file; decodeNextLine calls it
// itself when nobody did. Once it has succeeded it does nothing.
PicResult prepareDecoding(PicImage& picture);

// Decodes the next line and gives it (width pixel words; it stays valid until the
// next call) with the result ok. Nothing when there is no line to give: with ok
// after the last line, with noMemory (after the event) when not even the first row
// of the code map could be had, with truncated when the bit reader failed in the
// line (the line is not given), with readFailed when the source could not be read
// and the picture stops there (PicOpenOptions::stopAtReadError), or with the result
// of a failed set-up. At the first call the code map is made, as far as memory goes
// (the lines beyond are given up with the partialDecode event), and the first length
// read. For a source that may wait, needMore says that its bytes ran out before the
// line was decoded: nothing of it is kept, and the next call decodes it again, from
// the bytes kept and those that have come since.
const PixelWord* decodeNextLine(PicImage& picture, PicResult& result);

// Two pixels a code: each 16-bit code of the line becomes two palette pixels in
// splitLine (low byte first); gives splitLine, whose first width words are the first
// output line and the next width the second.
PixelWord* splitPairs(PicImage& picture, const PixelWord* line);

// The pixel words of each of the decoder's two line buffers for lines of width
// pixels: the line, words to spare after it and what the walk notes of the line.
std::size_t lineBufferWords(int width);

// Gives back the buffers that only the decoding needs: the colour cache, the code map
// and the two line buffers, whichever of them are there. The decoder calls it when
// decoding ends, and closePic for a picture whose decoding never did. The code-map
// rows go first to last: each then joins the free block of the rows before it, and
// the heap is handed back to the system once at the end, where freeing from the last
// row up would shrink it again and again.
void releaseDecodeBuffers(PicImage& picture);
