// The picture record of one open PIC file, from openPic to closePic: the header
// values, comment and palette, and in records of their own the bit reader and the
// decoder's state. What happens to the lines afterwards (widening, dither) is kept
// by the line processing (lineproc/line_processing.h), not here. Fields that the open
// does not set start as 0 or nothing. Sizes are 16-bit as the file gives them; they
// are signed unless marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/events.h"
#include "base/pixel.h"
#include "platform/dos_file.h"

struct PicImage;

// How opening or decoding a picture ended. The program gives up a picture for most
// of these; for the ones marked, as the program it was made as, it ends the run.
enum class PicResult : uint8_t {
    ok,
    cannotOpen,      // the file cannot be opened
    notPic,          // it does not begin with "PIC"
    badHeader,       // a damaged header, or the file ends inside it
    paletteTooWide,  // palette components wider than 8 bits (ends the run)
    noMemory,        // memory for the picture cannot be had
    noFixedMemory,   // the colour cache or the fixed 256-colour palette (ends the run)
    badDepth,        // a depth without a colour reader (ends the run)
    truncated,       // read past the end beyond the allowance (ends the run)
    refused,         // whoever took the lines refused one (a failed write, after its event)
};

// The input buffer and the bit state of the reader (bit_reader.h), with its rule for
// the end of the file.
struct BitReader {
    DosFilePtr file;                 // the open input stream
    std::unique_ptr<uint8_t[]> buffer;  // kReaderReach + bufSize + kReaderPadding bytes
    int bufSize = 0;                 // bytes a refill reads: 2048 (header only) or 24576
    uint32_t pos = 0;                // the next bit, counted from the start of buffer
    uint32_t count = 0;              // bytes of the file in buffer; zeros follow them
    int32_t fastEnd = -1;            // the last pos that needs no refill (bit_reader.h)
    uint64_t consumedBefore = 0;     // bytes of the file before buffer[0]
    bool atEnd = false;              // the file has given its last byte
    uint64_t fileEnd = 0;            // then: its size
    uint64_t nextPastEnd = UINT64_MAX;  // bytes taken beyond which the next read past the end happens
    int overrunsAllowed = 1;         // reads past the end that still get four zero bytes
    int overruns = 0;                // reads past the end so far
    bool failed = false;             // a read past the end beyond the allowance: the
                                     // picture cannot be read on, and only zeros follow
    EventSink events;                // where the read error and the end of the file are told
};

struct ColourCacheSlot {
    uint32_t colour = 0;  // a pixel word
    uint16_t prev = 0;    // slot number of the previous slot in the circular list
    uint16_t next = 0;    // slot number of the next slot
};

using ColourReader = PixelWord (*)(PicImage& picture);
// Allocates one zero-filled code-map row of the given size, or gives nothing. The
// decoder uses plain allocation; tests put in one that runs out at a chosen row.
using RowAllocator = std::unique_ptr<uint8_t[]> (*)(std::size_t bytes, int row);

// Where the walk over the pixels stands between two lines: the next pixel, the
// current colour, the pixels left to the next change point, and whether the next
// pixel is one.
struct WalkState {
    int16_t x = 0;
    int16_t y = 0;
    PixelWord colour = 0;
    uint32_t remaining = 0;
    bool atChangePoint = true;
};

// What the decoding needs besides the bit reader (reconstruct.h).
struct DecoderState {
    std::unique_ptr<std::unique_ptr<uint8_t[]>[]> codeMap;  // height rows of ceil(width/2) bytes
    std::unique_ptr<PixelWord[]> lineBuf[2];  // line y is built in lineBuf[y & 1]
    int16_t cacheHead = 0;           // most recently used cache slot
    std::unique_ptr<ColourCacheSlot[]> cache;  // 128 slots
    ColourReader readColour = nullptr;
    std::unique_ptr<PixelWord[]> splitLine;  // 2 * width + 1 words, type word 0x0021 only
    RowAllocator rowAllocator = nullptr;     // nullptr: plain allocation
    WalkState walk;                  // the walk between lines
    void (*walkLine)(PicImage& picture) = nullptr;  // decodes the next line, chosen at the start
    bool started = false;            // the code map is made and the first length read
    bool finished = false;           // every line has been given, or decoding failed
    PicResult result = PicResult::ok;  // how it ended, once finished
};

struct PicImage {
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
    int16_t lines = 0;               // lines to decode; lowered when memory runs short

    int traceLevel = 0;              // 0 none, 1 line numbers, 2 everything (-z, -z2)
    EventSink events;                // where the decoder's messages and traces go

    BitReader in;
    DecoderState decoder;
};

// The comment proper: the comment without a "/mfged5/" or "/MM/" header.
inline const char* shownCommentOf(const PicImage& picture) { return picture.comment.c_str() + picture.shownComment; }

// Tells the picture's sink an event of the detailed trace (level 2), unless the
// reader has failed: nothing is told of the zeros that follow.
inline bool tracing(const PicImage& picture) { return picture.traceLevel == 2 && !picture.in.failed; }
inline void trace(const PicImage& picture, Event event, long a = 0, long b = 0, long c = 0) {
    if (tracing(picture)) report(picture.events, event, a, b, c);
}
