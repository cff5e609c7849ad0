// The patterns, from a small fixed generator so that every run draws the same.
#include "encoder/synthetic_pictures.h"

#include <algorithm>
#include <cmath>

namespace {

// A xorshift generator. The state must not be 0, since shifts and xors of 0 give 0 for ever; the
// constants added to the seeds below keep seed 0 from giving it.
struct Random {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The draw is from 0 to n - 1, so n must be above 0.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// A component the depth holds exactly: x8 for 5 bits (plus 4 for the intensity), x17
// for 4 bits, any byte for 8.
PicPaletteColour heldColour(PicMachine machine, int depth, Random& random) {
    auto five = [&](int intensity) { return static_cast<uint8_t>(random.below(32) << 3 | intensity); };
    if (depth == 12) {
        // Values in braces are evaluated from left to right, so red is drawn first with every
        // compiler and the pictures stay the same.
        return {static_cast<uint8_t>(random.below(16) * 17), static_cast<uint8_t>(random.below(16) * 17),
                static_cast<uint8_t>(random.below(16) * 17)};
    }
    if (depth == 24 || (depth <= 8 && machine == PicMachine::generic)) {
        return {static_cast<uint8_t>(random.next()), static_cast<uint8_t>(random.next()),
                static_cast<uint8_t>(random.next())};
    }
    // One intensity serves all three components. Depths without it skip the extra draw, so a
    // colour at 15 bits takes three numbers from the generator and one at 16 bits four.
    int intensity = (depth == 16 || depth <= 8) && random.below(2) == 1 ? 4 : 0;
    return {five(intensity), five(intensity), five(intensity)};
}

}  // namespace

std::vector<PicPaletteColour> heldColours(PicMachine machine, int depth, int count, uint32_t seed) {
    Random random{seed * 2654435761u + 1};
    std::vector<PicPaletteColour> colours;
    // The first 4001 colours are distinct. At 12 bits there are only 16 * 16 * 16 = 4096, so a
    // demand for more distinct ones would never end.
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
    // Only the noise pattern draws from the generator; the others depend on the size and the
    // colours alone.
    Random random{seed * 2246822519u + 7};
    const int n = static_cast<int>(colours.size());
    auto put = [&](int x, int y, int colour) {
        // Indices past the last colour wrap round, so the colours must not be empty and the index
        // not negative.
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
                // The multiples of the height keep the differences positive: with 40 lines, x - 2
                // * y falls to -78, and 320 added gives 242. Without them the division would round
                // towards 0 and the index could turn negative.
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
                // At 129 by 3 with 131 colours, a colour comes back after 131 pixels, when 128
                // slots no longer hold it.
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

// One generator feeds the blotches, the balls, the horizon and then the noise in turn, so a draw
// added or moved changes everything after it, and with it the pictures that the quantiser's PSNR
// floors are set for.
SyntheticPicture photoLike(int width, int height, uint32_t seed) {
    SyntheticPicture picture{width, height, std::vector<uint8_t>(3 * static_cast<std::size_t>(width) * height)};
    Random random{seed * 2654435761u + 12345};
    auto uniform = [&] { return (random.next() & 0xFFFFFF) / double(0x1000000); };
    // Blotches: a coarse grid of random values, interpolated smoothly.
    constexpr int kGrid = 9;
    double blotch[3][kGrid][kGrid];
    for (auto& channel : blotch)
        for (auto& row : channel)
            for (double& v : row) v = uniform() * 2 - 1;
    struct Ball {
        double x, y, r, red, green, blue;
    };
    std::vector<Ball> balls;
    for (int i = 0; i < 6; ++i)
        balls.push_back({uniform() * width, uniform() * height, (0.08 + uniform() * 0.18) * std::min(width, height),
                         uniform() * 255, uniform() * 255, uniform() * 255});
    // Between 0.45 and 0.65 of the height, so neither division below is by 0.
    const double horizon = height * (0.45 + uniform() * 0.2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double c[3];
            if (y < horizon) {
                // The sky: light blue to pale at the horizon.
                double t = y / horizon;
                c[0] = 70 + 150 * t;
                c[1] = 120 + 110 * t;
                c[2] = 220 + 25 * t;
            } else {
                // The ground: green to brown, darker towards the front.
                double t = (y - horizon) / (height - horizon);
                c[0] = 90 + 60 * t - 50 * t * t;
                c[1] = 140 - 40 * t;
                c[2] = 50 - 20 * t;
            }
            for (const Ball& b : balls) {
                double dx = (x - b.x) / b.r, dy = (y - b.y) / b.r, d2 = dx * dx + dy * dy;
                if (d2 >= 1) continue;
                // Lit from the upper left, with a soft edge.
                double light = 0.35 + 0.65 * std::max(0.0, 1 - std::hypot(dx + 0.4, dy + 0.4) / 1.4);
                // The ball is opaque up to d2 = 5/6, about 0.91 of its radius, and fades out from
                // there.
                double edge = std::min(1.0, (1 - d2) * 6);
                double ball[3] = {b.red * light, b.green * light, b.blue * light};
                for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - edge) + ball[k] * edge;
            }
            double gx = double(x) / width * (kGrid - 1), gy = double(y) / height * (kGrid - 1);
            // The last cell is kGrid - 2, so that the ix + 1 and iy + 1 read below stay in the
            // grid.
            int ix = std::min(kGrid - 2, static_cast<int>(gx)), iy = std::min(kGrid - 2, static_cast<int>(gy));
            double fx = gx - ix, fy = gy - iy;
            // The smoothed fraction has slope 0 at both ends, so that no crease shows along the
            // grid lines.
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            uint8_t* p = picture.rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
            for (int k = 0; k < 3; ++k) {
                const auto& g = blotch[k];
                double v = (g[iy][ix] * (1 - fx) + g[iy][ix + 1] * fx) * (1 - fy) +
                           (g[iy + 1][ix] * (1 - fx) + g[iy + 1][ix + 1] * fx) * fy;
                double value = c[k] + 14 * v + (uniform() - 0.5) * 6;
                // Clamped before the cast, which would wrap: a blue of 245 with 14 of blotch and 3
                // of noise is 262 and would become 6.
                p[k] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
        }
    }
    return picture;
}
