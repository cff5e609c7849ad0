// The drawings of the benchmark pictures. Shapes are placed in fractions of the
// picture, from one fixed random sequence, so every size of a kind shows the same
// scene; outlines and tiles scale with the picture so runs and chains keep their
// character from 512 to 4096 pixels.
#include "bench/bench_pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A small deterministic generator (splitmix64): the same numbers everywhere.
struct Rng {
    uint64_t state;

    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // A number in [low, high).
    double range(double low, double high) { return low + (high - low) * unit(); }
};

struct Colour5 {
    int red, green, blue;  // 5 bits each
};

constexpr Colour5 kBlack{0, 0, 0};
constexpr Colour5 kSky{18, 24, 31};
constexpr Colour5 kFieldA{8, 22, 6};
constexpr Colour5 kFieldB{11, 25, 8};
constexpr Colour5 kWindow{31, 28, 10};
constexpr Colour5 kShapeColours[] = {
    {28, 4, 4}, {31, 28, 4}, {31, 18, 2}, {18, 6, 24}, {16, 10, 4},
    {31, 18, 22}, {6, 26, 28}, {18, 18, 18}, {31, 31, 31},
};
constexpr Colour5 kWallColours[] = {{18, 18, 20}, {22, 16, 12}, {14, 12, 12}};

struct Ellipse {
    double cx, cy, rx, ry;  // in pixels
    double inner;           // squared normalised radius where the outline begins
    int colour;             // index into kShapeColours
};

struct Building {
    int left, right, top;   // in pixels; every building stands on the horizon
    int wall;               // index into kWallColours
};

// The cartoon scene at one size: a sky, a striped field below the horizon, a row of
// buildings with windows, and outlined blobs large and small on top.
struct CartoonScene {
    int width, height, horizon, stripe, cell, outline;
    std::vector<Building> buildings;
    std::vector<Ellipse> ellipses;

    CartoonScene(int w, int h) : width(w), height(h) {
        Rng rng{0x7C0A17};
        horizon = h * 62 / 100;
        stripe = std::max(4, w / 64);
        cell = std::max(2, w / 160);
        outline = std::max(1, w / 256);
        for (int i = 0; i < 7; ++i) {
            int left = static_cast<int>(rng.range(0.0, 0.92) * w);
            int span = static_cast<int>(rng.range(0.05, 0.12) * w);
            int top = horizon - static_cast<int>(rng.range(0.10, 0.35) * h);
            buildings.push_back({left, std::min(w, left + span), top, static_cast<int>(rng.next() % 3)});
        }
        // Thirty large blobs, then a hundred and fifty small ones (dots, eyes, flowers).
        for (int i = 0; i < 180; ++i) {
            double cx = rng.unit() * w, cy = rng.range(0.05, 0.95) * h;
            double rx = (i < 30 ? rng.range(0.03, 0.14) : rng.range(0.004, 0.02)) * w, ry = rx * rng.range(0.6, 1.4);
            double t = std::max(0.0, 1.0 - outline / std::min(rx, ry));
            ellipses.push_back({cx, cy, rx, ry, t * t, static_cast<int>(rng.next() % 9)});
        }
    }

    Colour5 at(int x, int y) const {
        for (auto it = ellipses.rbegin(); it != ellipses.rend(); ++it) {
            double dx = (x - it->cx) / it->rx, dy = (y - it->cy) / it->ry;
            if (dx < -1.0 || dx > 1.0 || dy < -1.0 || dy > 1.0) continue;
            double d = dx * dx + dy * dy;
            if (d <= 1.0) return d > it->inner ? kBlack : kShapeColours[it->colour];
        }
        for (const Building& b : buildings) {
            if (x < b.left || x >= b.right || y < b.top || y >= horizon) continue;
            int wx = (x - b.left) / cell, wy = (y - b.top) / cell;
            bool window = wx % 3 == 1 && wy % 3 == 1 && x + cell < b.right;
            return window ? kWindow : kWallColours[b.wall];
        }
        if (y < horizon) return kSky;
        // Slanted furrows: each stripe runs one pixel right per line.
        return ((x + y) / stripe) % 2 == 0 ? kFieldA : kFieldB;
    }
};

int clampByte(double value) { return static_cast<int>(std::clamp(value, 0.0, 255.0)); }

PicPicture blank(uint16_t typeWord, uint16_t depth, const BenchPicture& wanted) {
    PicPicture picture;
    picture.typeWord = typeWord;
    picture.depth = depth;
    picture.width = wanted.width;
    picture.height = wanted.height;
    picture.comment = "tovix bench";
    picture.pixels.resize(static_cast<std::size_t>(wanted.width) * wanted.height);
    return picture;
}

// Machine 15 with the X68000's 13:9 pixels.
PicPicture wideGeneric(uint16_t depth, const BenchPicture& wanted) {
    PicPicture picture = blank(0x000F, depth, wanted);
    picture.aspectX = 13;
    picture.aspectY = 9;
    return picture;
}

PicPicture drawCartoon(const BenchPicture& wanted) {
    PicPicture picture = wideGeneric(15, wanted);
    CartoonScene scene(wanted.width, wanted.height);
    std::size_t p = 0;
    for (int y = 0; y < wanted.height; ++y)
        for (int x = 0; x < wanted.width; ++x, ++p) {
            Colour5 c = scene.at(x, y);
            picture.pixels[p] = colourCode(picture, c.red, c.green, c.blue);
        }
    return picture;
}

// Two crossing waves and a diagonal ramp, with noise of a few steps on each
// component: neighbours almost never agree, but the colours of the last few dozen
// pixels come back often, so the cache sees both hits and misses. The components
// keep a 4-level grain, as a scanner's would after a filter, and the noise is one
// grain; at 15 bits they keep their top five bits, so the noise moves a component
// only near a step, and colours come back far more often: in the cache, and in the
// line below, as chains.
PicPicture drawPhoto(const BenchPicture& wanted, uint16_t depth) {
    PicPicture picture = wideGeneric(depth, wanted);
    Rng rng{0x9407};
    constexpr double kTurn = 6.283185307179586;
    std::size_t p = 0;
    for (int y = 0; y < wanted.height; ++y) {
        double fy = static_cast<double>(y) / wanted.height;
        for (int x = 0; x < wanted.width; ++x, ++p) {
            double fx = static_cast<double>(x) / wanted.width;
            double red = 128 + 90 * std::sin(kTurn * (1.5 * fx + 0.5 * fy)) + 25 * std::sin(kTurn * 3 * fy);
            double green = 128 + 90 * std::cos(kTurn * (0.7 * fx - 1.2 * fy));
            double blue = 40 + 170 * fx * fy + 30 * std::sin(kTurn * 2 * fx);
            uint64_t noise = rng.next();
            int nr = static_cast<int>(noise % 3) - 1;
            int ng = static_cast<int>((noise >> 8) % 3) - 1;
            int nb = static_cast<int>((noise >> 16) % 3) - 1;
            int r = clampByte(red + 4 * nr), g = clampByte(green + 4 * ng), b = clampByte(blue + 4 * nb);
            picture.pixels[p] = depth == 15 ? colourCode(picture, r >> 3, g >> 3, b >> 3)
                                            : colourCode(picture, r & ~3, g & ~3, b & ~3);
        }
    }
    return picture;
}

// A typical X68000 picture: a banded sky, a sun, rolling hills, fields tiled in two
// colours (the machine's way to show a third) and a ball shaded in 15-bit colour.
PicPicture drawX68k(const BenchPicture& wanted) {
    PicPicture picture = blank(0x0000, 15, wanted);
    int w = wanted.width, h = wanted.height;
    std::size_t p = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++p) {
            double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
            double ridge = 0.45 + 0.06 * std::sin(fx * 9.0) + 0.03 * std::sin(fx * 23.0 + 1.0);
            double sx = fx - 0.75, sy = fy - 0.18;
            double bx = fx - 0.3, by = fy - 0.75;
            Colour5 c;
            if (bx * bx + by * by < 0.15 * 0.15) {
                // Lit from the upper left: the shade follows the distance from the highlight.
                double lx = bx + 0.05, ly = by + 0.05;
                int shade = static_cast<int>(std::sqrt(lx * lx + ly * ly) * 120);
                c = {std::max(0, 31 - shade / 2), std::max(0, 12 - shade / 3), std::max(0, 8 - shade / 4)};
            } else if (sx * sx + sy * sy < 0.07 * 0.07) {
                c = {31, 27, 8};
            } else if (fy < ridge) {
                c = {4 + static_cast<int>(fy * 30), 8 + static_cast<int>(fy * 36), 31 - static_cast<int>(fy * 12)};
            } else if (fy < ridge + 0.08) {
                c = {6, 14 + static_cast<int>((fy - ridge) * 80), 6};
            } else {
                bool odd = ((x / 2) + (y / 2)) % 2 != 0;
                int band = static_cast<int>(fy * 10) % 3;
                c = band == 0 ? (odd ? Colour5{26, 24, 6} : Colour5{22, 20, 4})
                              : (odd ? Colour5{8, 22, 6} : Colour5{12, 26, 8});
            }
            picture.pixels[p] = colourCode(picture, c.red, c.green, c.blue);
        }
    return picture;
}

// The cartoon scene in 16 palette colours, with every other field band tiled as a
// half-tone of two entries.
PicPicture drawPalette4(const BenchPicture& wanted) {
    PicPicture picture = blank(0x0000, 4, wanted);
    picture.palette.resize(16);
    auto entry = [](const Colour5& c) {
        return PicPaletteEntry{static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green),
                               static_cast<uint8_t>(c.blue), false};
    };
    std::vector<Colour5> colours = {kBlack, kSky, kFieldA, kFieldB, kWindow};
    for (const Colour5& c : kShapeColours) colours.push_back(c);
    colours.push_back(kWallColours[0]);
    colours.push_back(kWallColours[1]);
    for (std::size_t i = 0; i < 16; ++i) picture.palette[i] = entry(colours[i]);
    auto indexOfColour = [&colours](const Colour5& c) {
        for (std::size_t i = 0; i < 16; ++i)
            if (colours[i].red == c.red && colours[i].green == c.green && colours[i].blue == c.blue) return i;
        return std::size_t{0};
    };
    CartoonScene scene(wanted.width, wanted.height);
    std::size_t p = 0;
    for (int y = 0; y < wanted.height; ++y)
        for (int x = 0; x < wanted.width; ++x, ++p) {
            std::size_t index = indexOfColour(scene.at(x, y));
            if (index == 3 && (x + y) % 2 == 0) index = 2;  // a half-tone of the two field greens
            picture.pixels[p] = static_cast<uint32_t>(index);
        }
    return picture;
}

}  // namespace

const char* kindName(BenchKind kind) {
    switch (kind) {
        case BenchKind::cartoon: return "cartoon";
        case BenchKind::photo: return "photo";
        case BenchKind::photo15: return "photo15";
        case BenchKind::x68k: return "x68k";
        case BenchKind::palette4: return "palette4";
    }
    return "?";
}

PicPicture drawBenchPicture(const BenchPicture& wanted) {
    switch (wanted.kind) {
        case BenchKind::cartoon: return drawCartoon(wanted);
        case BenchKind::photo: return drawPhoto(wanted, 24);
        case BenchKind::photo15: return drawPhoto(wanted, 15);
        case BenchKind::x68k: return drawX68k(wanted);
        case BenchKind::palette4: return drawPalette4(wanted);
    }
    return {};
}
