// A PNG file read back with libpng's own reading, for the tests of the PNG writer:
// the header, the palette, every chunk the writer may write, and the pixels both as
// the samples stored (indices, greys or red, green, blue) and as the colours they
// stand for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PngTextChunk {
    std::string text;      // as stored: Latin-1 for tEXt, UTF-8 for iTXt
    bool international = false;  // iTXt
    bool compressed = false;
};

struct PngFile {
    bool ok = false;
    std::string error;       // libpng's message when reading failed
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;      // PNG_COLOR_TYPE_ value: 0 grey, 2 RGB, 3 palette
    std::vector<uint8_t> palette;   // PLTE: red, green, blue an entry
    std::vector<uint8_t> samples;   // one byte a sample, rows top first: an index, a grey
                                    // (0 to 15 at bit depth 4) or red, green, blue
    std::vector<uint8_t> rgb;       // the colour of every pixel: the palette looked up,
                                    // a grey of bit depth 4 times 17
    bool hasSignificantBits = false;
    uint8_t significantBits[3] = {};  // sBIT of red, green and blue (RGB)
    bool hasPhysical = false;
    uint32_t pixelsPerUnitX = 0, pixelsPerUnitY = 0;
    int physicalUnit = -1;           // 1: metre
    bool hasOffset = false;
    int32_t offsetX = 0, offsetY = 0;
    int offsetUnit = -1;             // 0: pixel
    bool hasTime = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // tIME, UTC
    std::map<std::string, PngTextChunk> texts;  // by keyword
};

PngFile readPngFile(const std::string& path);
