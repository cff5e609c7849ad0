// The colour quantiser: a palette of at most N colours for a picture of more, chosen
// in the palette's own levels (colour_levels.h: the X68000's 5 bits and intensity
// bit, or 8 bits), and each pixel's entry, with or without error diffusion.
//
// The palette is chosen in two steps, both on the squared error in red, green and
// blue, which is what the PSNR against the input measures:
//
//   1. Wu's method: the colours' counts and moments in a 32 x 32 x 32 table, summed
//      up so that any box of it gives its pixels, mean and squared error in a few
//      look-ups; the box of the largest error is cut in two, on the axis and at the
//      place that leaves the least error, until there are N boxes. Their means are
//      the first palette.
//   2. k-means (Lloyd's iterations) on the picture's colours: each colour goes to its
//      nearest entry, and each entry becomes the colour of the levels nearest its
//      colours' mean, which is the best entry the levels have for them (the error of
//      an entry is the pixels' count times its squared distance from their mean, and
//      their spread about that mean). Neither step makes the error larger, so the
//      iterations stop when it no longer falls; an entry left without colours takes
//      the colour that costs the most where it is.
//
// The nearest entry of a colour is found among the entries in their order of
// distance from a first guess, and the search stops where the triangle inequality
// says that no further entry can be nearer: the guess is the entry of the colour
// before (colours are in order, pixels side by side are alike), so a search looks
// at a few entries of 256.
//
// Memory: 4 bytes a pixel while the colours are counted; then 8 bytes for each
// distinct colour, 32 for each point of the iterations (a colour, or past 2^17 of
// them a cell of colours, at most 2^18) and 6 for each pair of entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/colour_levels.h"
#include "encoder/encode_pic.h"

// The distinct colours of a picture's pixels (those not skipped), red in the high
// byte, in increasing order, and how many pixels have each.
struct ColourCounts {
    std::vector<uint32_t> colours;
    std::vector<uint32_t> counts;
};

// skip: one byte a pixel, nonzero for a pixel left out (a transparent one), or nullptr.
ColourCounts countColours(const uint8_t* rgb, const uint8_t* skip, std::size_t pixels);

// At most `colours` colours of the levels, all different, for the counted colours;
// fewer when the picture has fewer.
std::vector<PicPaletteColour> choosePalette(const ColourCounts& counts, int colours, Levels levels);

// The nearest of a set of colours to any colour (defined in quantiser.cpp).
class NearestColour {
public:
    explicit NearestColour(const std::vector<PicPaletteColour>& colours);
    // The index of the nearest colour, searched from `guess` (any index).
    int find(double r, double g, double b, int guess) const;

private:
    int count_;
    std::vector<PicPaletteColour> colours_;
    std::vector<uint16_t> order_;   // count x count: for each colour, all of them by distance from it
    std::vector<float> distance_;   // the distances in that order
};

// Each pixel's palette index (pixels skipped are left as they are): the nearest entry
// to its colour, or with dither the nearest to its colour and the error of the
// pixels before it, spread by Floyd and Steinberg's weights (7/16 ahead, 3/16, 5/16
// and 1/16 on the line below), the lines taken in turn left to right and right to
// left so that the error does not drift one way.
void mapToPalette(const uint8_t* rgb, const uint8_t* skip, int width, int height,
                  const std::vector<PicPaletteColour>& palette, bool dither, uint32_t* indices);
