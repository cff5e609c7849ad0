// What the converter's PNG file of a picture says, apart from how its rows are
// deflated: the form of its rows, the contents of every chunk before them and the
// filter and compression that suit the picture. Both PNG writers take it from here
// (png_writer.h through libpng, png_plain_writer.h with chunks of its own), so that
// their files carry the same chunks and the same samples.
#pragma once

#include <cstdint>
#include <string>

#include "base/pixel.h"
#include "writers/format_writer.h"
#include "writers/png_deflate.h"

// The forms of a row.
enum PngForm : int16_t { kPngIndexed4 = 1, kPngIndexed8, kPngGrey4, kPngGrey8, kPngRgb };

// How the rows are filtered and compressed (png_layout.cpp has the measurements
// behind it): the filters, the deflate and its strips.
using PngTuning = PngDeflateSettings;

// tIME's fields, in UTC.
struct PngStamp {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct PngLayout {
    int16_t form = 0;                 // a PngForm
    int32_t width = 0, height = 0;    // IHDR
    int bitDepth = 8;                 // IHDR: 4 or 8
    int colourType = 0;               // IHDR: 0 grey, 2 RGB, 3 palette
    uint8_t palette[256 * 3] = {};    // PLTE, paletteEntries entries of red, green, blue
    int paletteEntries = 0;           // 16 or 256 for the indexed forms, else 0
    bool hasSignificant = false;      // sBIT (RGB only, when the coding has fewer bits)
    uint8_t significant[3] = {};      // its red, green and blue bits
    uint32_t ppmX = 0, ppmY = 0;      // pHYs, unit metre
    int32_t posX = 0, posY = 0;       // oFFs in pixels, written when not (0, 0)
    bool hasTime = false;             // tIME: the input's date was copied and names a day
    PngStamp time;
    std::string comment;              // iTXt "Comment", UTF-8, left out when empty
    std::string author;               // iTXt "Author", UTF-8, left out when empty
    std::string software;             // tEXt "Software": the program's name and version
    PngTuning tuning;
};

// The layout of the rows and facts a PNG writer opens with. The rows must have at
// least one pixel (a PNG has no empty form).
PngLayout pngLayoutOf(const RowFormat& rows, const PictureFacts& facts);

// The bytes of one packed row of the form, filter byte not counted.
uint32_t pngRowBytes(int16_t form, int32_t width);

// Packs a line of pixel words into the row's samples, pngRowBytes of them: two
// indices or greys a byte (the low nibble of an odd width's last byte stands for
// no pixel and is 0), one a byte, or red, green and blue.
void packPngRow(int16_t form, uint8_t* out, const PixelWord* line, int32_t width);
