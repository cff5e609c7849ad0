// The bundled sample picture, drawn from a few plain shapes so that it exercises
// long runs, vertical and slanted chains and the colour cache.
#include "support/sample_picture.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;

struct Colour {
    int red, green, blue;  // 5 bits each
};

constexpr Colour kSun{31, 27, 8};
constexpr Colour kHalo{31, 22, 14};
constexpr Colour kWalls[] = {{22, 18, 14}, {18, 18, 20}, {26, 20, 12}, {16, 14, 12}};
constexpr Colour kRoof{20, 6, 4};
constexpr Colour kWindow{30, 28, 12};
constexpr Colour kGreens[] = {{6, 20, 6}, {9, 24, 7}, {4, 16, 5}};
constexpr Colour kYellows[] = {{26, 24, 6}, {22, 20, 4}};
constexpr Colour kWhite{31, 31, 31};
constexpr Colour kBlack{0, 0, 0};

// The sky lightens from deep blue at the top towards the horizon and warms a
// little towards the right.
Colour sky(int x, int y) { return {4 + y / 8 + x / 64, 8 + y / 6, 31 - y / 16}; }

// A red ball lit from the upper left: the shade follows the distance from the
// highlight, so every line crosses a dozen or more rings of shade.
Colour ball(int x, int y) {
    int dx = x - 166, dy = y - 128;
    int distance = 0;
    while ((distance + 1) * (distance + 1) <= dx * dx + dy * dy) ++distance;
    int shade = distance / 3;
    return {31 - shade, 4 + shade / 4, 6 + shade / 3};
}

// A hue ramp of 32 steps, one step per 8 pixels.
Colour bar(int x) {
    int k = x / 8;
    return {31 - k, k < 16 ? 2 * k : 62 - 2 * k, k};
}

bool inside(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

Colour colourAt(int x, int y) {
    if (y < 112) {
        int dx = x - 196, dy = y - 38;
        int distance = dx * dx + dy * dy;
        if (distance < 20 * 20) return kSun;
        if (distance < 24 * 24) return kHalo;
        for (int house = 0; house < 4; ++house) {
            int left = 16 + 56 * house;
            int apex = left + 20;
            if (inside(x, y, left, 92, 40, 20)) {
                if (inside(x, y, left + 6, 96, 6, 6) || inside(x, y, left + 28, 96, 6, 6)) return kWindow;
                return kWalls[house];
            }
            // The roof widens by one pixel on each side per line.
            if (y >= 72 && y < 92 && x >= apex - (y - 72) && x < apex + (y - 72)) return kRoof;
        }
        return sky(x, y);
    }
    if (y == 112 || y == 167) return kWhite;
    if (y < 167) {
        if (inside(x, y, 8, 124, 32, 32)) return ((x / 4 + y / 4) % 2 == 0) ? kWhite : kBlack;
        int dx = x - 176, dy = y - 140;
        if (dx * dx + dy * dy < 24 * 24) return ball(x, y);
        if (x < 128) return kGreens[((x + y) / 12) % 3];
        return kYellows[((x - y + 256) / 10) % 2];
    }
    return bar(x);
}

}  // namespace

PicPicture samplePicture() {
    PicPicture picture;
    picture.typeWord = 0;
    picture.depth = 15;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.comment = mmComment({"AUtovix", "XSN"}, "Tovix sample");
    picture.pixels.reserve(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Colour c = colourAt(x, y);
            picture.pixels.push_back(colourCode(picture, c.red, c.green, c.blue));
        }
    return picture;
}
