// The patterns, from a small fixed generator so that every run draws the same.
#include "encoder/synthetic_pictures.h"

#include <cmath>

namespace {

// Draws test pictures from a seed and a list of colours. heldColours makes the list from values
// the machine and depth can hold, so that nothing is lost to rounding; drawPicture then picks a
// colour number for each pixel by pattern and writes its three bytes. Both start a generator of
// their own from the seed, so the same arguments give the same bytes, and the order of draws
// within a call is part of the result.
struct Random {
    uint32_t state;
    uint32_t next() {
        // Shifts and xors turn 0 into 0 for ever, so the state must start non-zero; seed 0 starts
        // it at 1 in heldColours and 7 in drawPicture.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// A component the depth holds exactly: x8 for 5 bits (plus 4 for the intensity), x17
// for 4 bits, any byte for 8.
PicPaletteColour heldColour(PicMachine machine, int depth, Random& random) {
    // The five bits sit above the low three: 31 with intensity is 31 << 3 | 4 = 252.
    auto five = [&](int intensity) { return static_cast<uint8_t>(random.below(32) << 3 | intensity); };
    if (depth == 12) {
        // Times 17 repeats the four bits: 10 gives 170, which is 0xAA. The braces fix the order of
        // the draws as red, green, blue.
        return {static_cast<uint8_t>(random.below(16) * 17), static_cast<uint8_t>(random.below(16) * 17),
                static_cast<uint8_t>(random.below(16) * 17)};
    }
    if (depth == 24 || (depth <= 8 && machine == PicMachine::generic)) {
        return {static_cast<uint8_t>(random.next()), static_cast<uint8_t>(random.next()),
                static_cast<uint8_t>(random.next())};
    }
    // One draw serves all three components; at 15 bits the && stops first and no draw is taken.
    int intensity = (depth == 16 || depth <= 8) && random.below(2) == 1 ? 4 : 0;
    return {five(intensity), five(intensity), five(intensity)};
}

}  // namespace

std::vector<PicPaletteColour> heldColours(PicMachine machine, int depth, int count, uint32_t seed) {
    Random random{seed * 2654435761u + 1};
    std::vector<PicPaletteColour> colours;
    while (static_cast<int>(colours.size()) < count) {
        PicPaletteColour c = heldColour(machine, depth, random);
        bool known = false;
        for (const PicPaletteColour& k : colours) known = known || (k.red == c.red && k.green == c.green && k.blue == c.blue);
        // Past the colours the depth has, repeats are let through rather than sought for ever.
        if (!known || colours.size() > 4000) colours.push_back(c);
    }
    return colours;
}

SyntheticPicture drawPicture(Pattern pattern, int width, int height, const std::vector<PicPaletteColour>& colours,
                             uint32_t seed) {
    SyntheticPicture picture{width, height, std::vector<uint8_t>(3 * static_cast<std::size_t>(width) * height)};
    Random random{seed * 2246822519u + 7};
    const int n = static_cast<int>(colours.size());
    // The colour number wraps round the list and must not be negative; x and y must lie inside the
    // picture.
    auto put = [&](int x, int y, int colour) {
        const PicPaletteColour& c = colours[static_cast<std::size_t>(colour % n)];
        uint8_t* p = picture.rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int colour = 0;
            switch (pattern) {
                case Pattern::flat: colour = 0; break;
                case Pattern::noise: colour = random.below(n); break;
                case Pattern::stripes: colour = (x / 3) % n; break;
                // The added multiples of height keep the differences from going negative, where
                // division would round the other way and % give a negative colour. At x = 0, y = 9
                // and height 10 the terms are 1 + 4 + 2 + 5 = 12.
                case Pattern::slopes: {
                    // Four edges leaning +1, -1, +2 and -2 a line, wrapping round.
                    int band = ((x + y) / 5 + (x - y + 4 * height) / 7 + (x + 2 * y) / 9 + (x - 2 * y + 8 * height) / 11);
                    colour = band % n;
                    break;
                }
                case Pattern::blobs: {
                    double cx = width * 0.5, cy = height * 0.5;
                    double r = std::hypot(x - cx, (y - cy) * 1.3);
                    colour = static_cast<int>(r / 3) % n;
                    if ((x / 8 + y / 8) % 5 == 0) colour = (colour + 1) % n;
                    break;
                }
                case Pattern::manyColours: colour = y * width + x; break;
                case Pattern::gaps: colour = (x / 4) % n; if (y % 3 == 1 && x % 4 == 0) colour = (colour + 1) % n; break;
            }
            put(x, y, colour);
        }
    }
    return picture;
}

const char* patternName(Pattern pattern) {
    switch (pattern) {
        case Pattern::flat: return "flat";
        case Pattern::noise: return "noise";
        case Pattern::stripes: return "stripes";
        case Pattern::slopes: return "slopes";
        case Pattern::blobs: return "blobs";
        case Pattern::manyColours: return "manyColours";
        case Pattern::gaps: return "gaps";
    }
    return "?";
}
