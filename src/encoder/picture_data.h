// The picture data of a PIC file, written to be small: the change points with their
// colours, the chains that carry colours down the following lines, and the run
// lengths between change points (the layout is in pic/reconstruct.h and
// pic/colour_readers.h).
//
// The encoder follows the decoder's walk. A pixel whose colour differs from the one
// before it in reading order (an edge) needs a change point unless a chain has marked
// it; every other pixel comes out right by itself, and so does every marked one, as a
// chain only ever steps onto pixels of its own colour. So the walk goes from change
// point to change point, each one the next edge that no chain has reached, and at
// each it writes:
//
//   - the colour: the palette index, or for the cached codings a slot of the colour
//     cache or a new colour, whichever takes fewer bits; among slots holding the
//     colour the most recent is taken, so that copies left over (all 128 slots start
//     black) stay at the end of the replacement order and go first. The cache is
//     modelled slot by slot as the decoder keeps it, since the file names slots;
//   - the chain: the path down from the change point through pixels of its colour
//     that saves the most bits, found by a search over all five steps line by line
//     (chain_search.h);
//   - the length to the next change point.
//
// Memory: the codes of the picture as given (4 bytes a pixel, the caller's) and one
// byte a pixel for the code map of the chain marks, besides the stream itself.
#pragma once

#include <cstdint>

#include "encoder/bit_writer.h"

struct PictureDataInput {
    int width = 0;
    int height = 0;
    const uint32_t* codes = nullptr;  // width * height colour codes in reading order
    int codeBits = 0;                 // bits of one code: 4, 8, 12, 15, 16 or 24
    bool cached = false;              // the codes go through the colour cache (above 8 bits)
};

// What the data came to, for tests and the benchmark.
struct PictureDataStats {
    long changePoints = 0;
    long chains = 0;
    long chainSteps = 0;
    long cacheHits = 0;
    long newColours = 0;
};

// Writes the first length and the change points of the whole picture.
void writePictureData(const PictureDataInput& input, PicBitStream& out, PictureDataStats* stats = nullptr);
