// The picture record of one open PIC file, from openPic to closePic: header values,
// comment, palette, bit reader state, code map, line buffers, colour cache, the
// chosen colour reader and the line-processing settings. Fields that the open does
// not set start as 0 or nothing. Sizes are 16-bit as the file gives them; they are
// signed unless marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pic/pixel.h"
#include "platform/dos_file.h"

struct PicImage;

struct ColourCacheSlot {
    uint32_t colour = 0;  // a pixel word
    uint16_t prev = 0;    // slot number of the previous slot in the circular list
    uint16_t next = 0;    // slot number of the next slot
};

using ColourReader = PixelWord (*)(PicImage& picture);
using DitherLine = void (*)(PicImage& picture, PixelWord* line);
// Allocates one zero-filled code-map row of the given size, or gives nothing. The
// decoder uses plain allocation; tests put in one that runs out at a chosen row.
using RowAllocator = std::unique_ptr<uint8_t[]> (*)(std::size_t bytes, int row);

struct PicImage {
    DosFilePtr file;                 // the open input stream
    std::string path;                // the file name given to openPic
    int16_t depth = 0;               // bits per pixel; 8 for type word 0x0021
    int16_t width = 0;               // pixels per line
    int16_t height = 0;              // lines
    int16_t posX = 0, posY = 0;      // position on the screen it was made for
    int16_t aspectX = 0, aspectY = 0;  // pixel aspect, horizontal:vertical (-a overrides)
    int16_t machine = 0;             // type word bits 0-3
    int16_t mode = 0;                // type word bits 4-7
    uint16_t typeWord = 0;           // the raw type word
    std::string comment;             // at most 4094 bytes, zero bytes dropped
    std::size_t shownComment = 0;    // start of the comment proper within comment
    char author[20] = {};            // up to 18 characters of the key AU, zero-ended
    int16_t paletteBits = 0;         // palette component width (machine 15)
    std::unique_ptr<uint8_t[]> palette;  // 3 bytes per entry, 2^depth entries; none above 8 bits

    // Input buffer and bit reader.
    uint16_t bufPos = 0;             // next byte of buffer to hand out
    uint16_t bufCount = 0;           // valid bytes in buffer
    int16_t bufSize = 0;             // 2048 (header only) or 24576
    uint8_t bitMask = 0;             // next bit within bitByte; 0: fetch a byte
    uint8_t bitByte = 0;
    uint64_t bitWindow = 0;          // read-ahead of the bit reader, first bit at the top
    int16_t windowBits = 0;          // bits of bitWindow still to hand out, 0 to 63
    std::unique_ptr<uint8_t[]> buffer;
    bool ranPastEnd = false;         // this file's end was read past (zeros were supplied)

    // Output geometry.
    int16_t outWidth = 0;            // pixel words per output line
    int16_t lines = 0;               // lines to decode; lowered when memory runs short
    int16_t outAspectX = 0, outAspectY = 0;  // aspect for the report and the writers

    // Decoding.
    std::unique_ptr<std::unique_ptr<uint8_t[]>[]> codeMap;  // height rows of ceil(width/2) bytes
    std::unique_ptr<PixelWord[]> lineBuf[2];  // line y is built in lineBuf[y & 1]
    int16_t cacheHead = 0;           // most recently used cache slot
    std::unique_ptr<ColourCacheSlot[]> cache;  // 128 slots
    ColourReader readColour = nullptr;
    std::unique_ptr<PixelWord[]> splitLine;  // 2 * width + 1 words, type word 0x0021 only
    RowAllocator rowAllocator = nullptr;     // nullptr: plain allocation

    // Line processing.
    int16_t dither = 0;              // dither request; 0 = none
    DitherLine ditherLine = nullptr;
    std::unique_ptr<uint8_t[]> ditherPalette;  // 256-colour palette of the 256-colour dither
    int16_t ditherRow = 0;           // line counter of the dither
    int16_t widen = 0;               // 0 none, N > 0 widen by (N+1)/N, negative: line repeat
    std::unique_ptr<PixelWord[]> widenBuf;  // target of widening
};

// The comment proper: the comment without a "/mfged5/" or "/MM/" header.
inline const char* shownCommentOf(const PicImage& picture) { return picture.comment.c_str() + picture.shownComment; }
