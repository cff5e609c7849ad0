// Synthetic pictures for the encoder's tests: red, green and blue bytes drawn from
// colours that the depth holds exactly, in patterns that exercise the change points,
// the colour cache and the chains; and photo-like pictures of full 8-bit colours for
// the quantiser and the rounding to a depth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/encode_pic.h"

enum class Pattern {
    flat,          // one colour
    noise,         // a new colour nearly every pixel
    stripes,       // vertical stripes to the last line: chains straight down, cut there
    slopes,        // edges that lean by 1 and 2 pixels a line, both ways: every step code
    blobs,         // discs of a few colours: chains that part and meet again
    manyColours,   // all different colours in few lines: the cache runs over
    gaps,          // vertical edges with lines missing: chains across pixels without marks
};

// A machine and a depth the encoder writes.
struct EncoderKind {
    PicMachine machine;
    int depth;
};

struct SyntheticPicture {
    int width;
    int height;
    std::vector<uint8_t> rgb;
};

// Colours a depth and machine hold exactly: `count` of them, spread out, seeded.
std::vector<PicPaletteColour> heldColours(PicMachine machine, int depth, int count, uint32_t seed);

SyntheticPicture drawPicture(Pattern pattern, int width, int height, const std::vector<PicPaletteColour>& colours,
                             uint32_t seed);

const char* patternName(Pattern pattern);

// A picture as a camera or a painter's brush makes it, of tens of thousands of 8-bit
// colours: a sky that shades into the ground, soft shaded balls of a few hues, a
// texture of mid-sized blotches and a little noise on every pixel. Seeded.
SyntheticPicture photoLike(int width, int height, uint32_t seed);
