// A picture read from a file of today's formats (PNG, BMP, TIFF), as the encoder takes
// it: the pixels as red, green and blue bytes, top row first, their alpha when they
// have any, the palette indices when the file has a palette, what the file states of
// its depth, and the metadata it carries. The readers never print: they give a
// problem and, for the user, a detail text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_file.h"

struct RasterColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;             // 3 bytes a pixel, reading order
    std::vector<uint8_t> alpha;           // one a pixel, 0 transparent to 255 opaque; empty: opaque
    std::vector<uint8_t> indices;         // a palette file: one index a pixel, else empty
    std::vector<RasterColour> palette;    // its palette
    std::vector<uint8_t> paletteAlpha;    // its entries' alpha (PNG tRNS); empty: opaque
    int indexBits = 0;                    // a palette file: the bits of an index (1, 2, 4, 8)
    int significantBits[3] = {0, 0, 0};   // red, green, blue bits the file states (PNG sBIT), or 0
    bool finerThan8Bits = false;          // components of more than 8 bits, rounded to 8
    bool hasAspect = false;               // pixel width : pixel height, from the resolution
    int aspectX = 1;
    int aspectY = 1;
    bool hasPosition = false;             // PNG oFFs in pixels
    int posX = 0;
    int posY = 0;
    std::string comment;                  // UTF-8 ("Comment" text of a PNG)
    std::string author;                   // UTF-8 ("Author" text of a PNG)
};

enum class ReadProblem : uint8_t {
    none,
    unknownFormat,   // neither PNG nor BMP nor TIFF
    truncated,       // the file ends before its pixels do
    damaged,         // the file contradicts itself (detail says how)
    unsupported,     // a kind of the format the readers do not take (detail says which)
    tooLarge,        // more than 16383 pixels a side, which no PIC can have
    noMemory,
};

struct ReadResult {
    ReadProblem problem = ReadProblem::none;
    const char* format = "";   // "PNG", "BMP" or "TIFF" once known
    std::string detail;        // what was wrong, for the message
    std::vector<std::string> droppedChunks;  // damaged chunks left out of a file read (PNG: "tEXt")
};

// The largest side a PIC picture can have.
constexpr int kRasterMaxSide = 16383;

// Reads the file from its start, telling the format by its first bytes.
ReadResult readRaster(DosFile& file, RasterImage& image);

// The readers of each format, for readRaster and the tests.
ReadResult readPng(DosFile& file, RasterImage& image);
ReadResult readBmp(DosFile& file, RasterImage& image);
ReadResult readTiff(DosFile& file, RasterImage& image);

// What the readers share.

// A read that failed: the problem and its detail text.
ReadResult readFailure(ReadProblem kind, const std::string& detail = "");

// The rest of the file from where the stream stands, read until a read gives nothing
// (BMP names its pixels by offset and libtiff seeks, so both read the file at once);
// false when the stream had a read error, the bytes read so far being kept.
bool readWholeFile(DosFile& file, std::vector<uint8_t>& bytes);

// Sample x of a row of samples of 1, 2, 4 or 8 bits packed into bytes, the first in
// the top bits of each byte.
inline unsigned packedSample(const uint8_t* row, std::size_t x, unsigned bits) {
    std::size_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Pixel p (in reading order) of a palette picture takes the palette's entry `index`:
// the index and the entry's colour; false when the palette has no such entry.
inline bool putIndexed(RasterImage& image, std::size_t p, unsigned index) {
    if (index >= image.palette.size()) return false;
    const RasterColour& colour = image.palette[index];
    uint8_t* out = image.rgb.data() + 3 * p;
    image.indices[p] = static_cast<uint8_t>(index);
    out[0] = colour.red;
    out[1] = colour.green;
    out[2] = colour.blue;
    return true;
}

// The pixel aspect of a resolution (pixels per unit across and down): m:n = down:across
// reduced, scaled down until both fit 8 bits; false for a resolution that says nothing
// (either 0, or both equal is 1:1 and true).
bool aspectOfResolution(double across, double down, int& aspectX, int& aspectY);
