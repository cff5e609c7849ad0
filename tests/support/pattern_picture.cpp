// The test pattern, built from the encoder's picture record.
#include "support/pattern_picture.h"

#include <vector>

namespace {

// Bits of each colour component in the picture's codes, red, green, blue.
struct ComponentBits {
    int red, green, blue;
};

ComponentBits componentBitsOf(const PicPicture& picture) {
    switch (readerOf(picture)) {
        case PicReader::p12: return {4, 4, 4};
        case PicReader::p24: return {8, 8, 8};
        case PicReader::p16m1: return {5, 6, 5};
        default: return {5, 5, 5};
    }
}

// A palette of 2^depth entries at the file's precision (5 bits for machine 0,
// paletteBits for machine 15): a ramp through the colours with a few entries set
// apart, so that the dither and the colour tables meet many different values.
std::vector<PicPaletteEntry> paletteFor(const PicPicture& picture) {
    int entries = 1 << picture.depth;
    int bits = (picture.typeWord & 0xF) == 0xF ? (picture.paletteBits > 8 ? 8 : picture.paletteBits) : 5;
    int top = (1 << bits) - 1;
    std::vector<PicPaletteEntry> palette;
    for (int i = 0; i < entries; ++i) {
        int level = i * top / (entries - 1);
        palette.push_back({uint8_t(level), uint8_t((i * 5 + top / 3) % (top + 1)), uint8_t(top - level), i % 3 == 1});
    }
    return palette;
}

// The picture's codes: the left third a gradient of red across and green down, the
// middle flat blocks, the right third diagonal stripes that the encoder writes as
// chains. Index pictures take the same layout in palette indices.
std::vector<uint32_t> pixelsFor(const PicPicture& picture) {
    const int width = picture.width, height = picture.height;
    const ComponentBits bits = componentBitsOf(picture);
    const int entries = picture.depth <= 8 ? 1 << picture.depth : 0;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int red, green, blue, index;
            if (x * 3 < width) {
                red = width > 1 ? x * 255 / (width - 1) : 128;
                green = height > 1 ? y * 255 / (height - 1) : 128;
                blue = 96;
                index = (x + y * 3) % (entries > 0 ? entries : 1);
            } else if (x * 3 < width * 2) {
                int block = x / 4 + (y / 3) * 2;
                red = block % 3 * 120;
                green = 255 - block % 4 * 60;
                blue = block % 5 * 60;
                index = block * 7 % (entries > 0 ? entries : 1);
            } else {
                bool stripe = (x + y) % 5 < 2;
                red = stripe ? 250 : 30;
                green = stripe ? 200 : 10;
                blue = stripe ? 20 : 220;
                index = stripe ? (entries > 0 ? entries - 1 : 0) : 1 % (entries > 0 ? entries : 1);
            }
            uint32_t code;
            if (picture.typeWord == 0x0021)
                code = pairCode(uint8_t(index), uint8_t(255 - index));
            else if (picture.depth <= 8)
                code = uint32_t(index);
            else
                code = colourCode(picture, unsigned(red) >> (8 - bits.red), unsigned(green) >> (8 - bits.green),
                                  unsigned(blue) >> (8 - bits.blue), (x + y) % 2 == 1);
            pixels.push_back(code);
        }
    }
    return pixels;
}

}  // namespace

PicPicture patternPicture(const PicKind& kind, uint16_t width, uint16_t height) {
    PicPicture picture = pictureOfKind(kind, width, height);
    unsigned machine = kind.typeWord & 0xF;
    if (kind.depth <= 8 && (machine == 0 || machine == 15)) picture.palette = paletteFor(picture);
    picture.pixels = pixelsFor(picture);
    return picture;
}

