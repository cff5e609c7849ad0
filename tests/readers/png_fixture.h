// PNG files written by the tests through libpng itself, with the chunks the reader
// takes metadata from, so that the reader is checked against the library's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngText {
    std::string key;
    std::string text;
    bool international = false;  // iTXt (UTF-8) rather than tEXt (Latin-1)
};

struct PngContents {
    int width = 0;
    int height = 0;
    int colourType = 2;            // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;  // rows of samples as libpng takes them (16-bit big-endian)
    std::vector<uint8_t> palette;  // 3 bytes an entry
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette file
    bool keyed = false;            // tRNS of a grey or RGB file: the colour that is transparent
    uint16_t key[3] = {0, 0, 0};   // red, green, blue (grey: the first)
    std::vector<uint8_t> significant;  // sBIT: red, green and blue, or grey alone
    uint32_t physX = 0, physY = 0; // pHYs when both are set
    bool offsets = false;          // oFFs in pixels
    int32_t offsetX = 0, offsetY = 0;
    std::vector<PngText> texts;
};

// The whole file.
std::vector<uint8_t> writePng(const PngContents& contents);

// The file with the CRC of its first chunk of the type made wrong.
std::vector<uint8_t> withWrongCrc(std::vector<uint8_t> file, const char* type);
// The file claiming another size in its IHDR (whose CRC is made to match), its image
// data as it was.
std::vector<uint8_t> withClaimedSize(std::vector<uint8_t> file, uint32_t width, uint32_t height);
