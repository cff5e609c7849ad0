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
#include <string_view>

#include "base/byte_source.h"
#include "base/events.h"
#include "base/memory_hooks.h"
#include "base/pixel.h"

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
    overLimit,       // larger than the limits its opener set
    readFailed,      // the source could not be read
    needMore,        // the source has no bytes yet: ask again once more have come
};

// What the open keeps of the comment (stored bytes, without the terminator) and of
// the author key AU (characters); the slots of the colour cache.
inline constexpr std::size_t kCommentCapacity = 4094;
inline constexpr std::size_t kAuthorCapacity = 18;
inline constexpr int kCacheSlots = 128;

// The input buffer and the bit state of the reader (bit_reader.h), with its rule for
// the end of the data.
struct BitReader {
    ByteSource source;               // where the bytes come from
    const MemoryHooks* memory = nullptr;  // where the buffer comes from
    Block<uint8_t> buffer;           // kReaderReach + bufSize + kReaderPadding bytes
    int bufSize = 0;                 // bytes a refill reads: 2048 (header only) or 24576
    uint32_t pos = 0;                // the next bit, counted from the start of buffer
    uint32_t count = 0;              // bytes of the data in buffer; zeros follow them
    int32_t fastEnd = -1;            // the last pos that needs no refill (bit_reader.h)
    uint64_t consumedBefore = 0;     // bytes of the data before buffer[0]
    bool atEnd = false;              // the data has given its last byte
    uint64_t fileEnd = 0;            // then: its size
    uint64_t nextPastEnd = UINT64_MAX;  // bytes taken beyond which the next read past the end happens
    int overrunsAllowed = 1;         // reads past the end that still get four zero bytes
    int overruns = 0;                // reads past the end so far
    bool failed = false;             // a read past the end beyond the allowance: the
                                     // picture cannot be read on, and only zeros follow
    bool readFailed = false;         // the source could not be read; the data ends there
    // A source that may wait (ByteSource::mayWait) is read so that the decoder can
    // go back to a mark and read again from there (bit_reader.h, resuming).
    bool waiting = false;            // the source had no bytes yet: zeros stand in for them
    bool outOfMemory = false;        // the bytes since the mark could not be kept
    uint32_t markLimit = UINT32_MAX; // bits of buffer that are the data's (below it no zero
                                     // stands in for a byte still to come)
    uint64_t keepFrom = UINT64_MAX;  // the mark's byte: bytes from it on are kept
    Block<uint8_t> kept;             // bytes from keepFrom on that have left buffer
    std::size_t keptCount = 0, keptCapacity = 0;
    Block<uint8_t> replay;           // bytes to read again before the source's next ones
    std::size_t replayAt = 0, replayCount = 0;
    EventSink events;                // where the read error and the end of the data are told
};

struct ColourCacheSlot {
    uint32_t colour = 0;  // a pixel word
    uint16_t prev = 0;    // slot number of the previous slot in the circular list
    uint16_t next = 0;    // slot number of the next slot
};

using ColourReader = PixelWord (*)(PicImage& picture);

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

// The code map: one row of ceil(width/2) bytes (and 8 to spare) for each line that
// memory allowed, from line 0 on, in a table of height row references.
struct CodeMap {
    Block<uint8_t*> rows;            // height references; rows[y] for y < made
    int16_t made = 0;                // rows allocated
    const MemoryHooks* memory = nullptr;

    CodeMap() = default;
    CodeMap(const CodeMap&) = delete;
    CodeMap& operator=(const CodeMap&) = delete;
    ~CodeMap() { release(); }
    // Gives every row and the table back, first row first (see reconstruct.h).
    void release();
};

// Where the decoding stood at the start of the line being decoded, for a source
// that may wait: when its bytes run out in mid-line the line is given up and
// decoded again from here once more have come.
struct ResumeMark {
    uint64_t bit = 0;                // bits of the data before the line
    WalkState walk;
    int16_t cacheHead = 0;
    ColourCacheSlot cache[kCacheSlots] = {};
};

// What the decoding needs besides the bit reader (reconstruct.h).
struct DecoderState {
    CodeMap codeMap;
    Block<PixelWord> lineBuf[2];     // line y is built in lineBuf[y & 1]
    int16_t cacheHead = 0;           // most recently used cache slot
    Block<ColourCacheSlot> cache;    // 128 slots
    int changesBefore = 0;           // change points of the line before (how a line is walked)
    Block<PixelWord> splitLine;      // 2 * width + 1 words, two pixels a code only
    WalkState walk;                  // the walk between lines
    void (*walkLine)(PicImage& picture) = nullptr;  // decodes the next line, chosen at the start
    bool prepared = false;           // the line buffers, cache and code-map table are there
    bool mapMade = false;            // the code-map rows are made
    bool started = false;            // and the first length has been read
    bool finished = false;           // every line has been given, or decoding failed
    PicResult result = PicResult::ok;  // how it ended, once finished
    ResumeMark mark;                 // a source that may wait: the start of the line
};

// The colour reader that the depth and machine choose, decided at the open; what is
// wrong with them is told when the decoding is prepared (after the header report).
struct ReaderChoice {
    ColourReader read = nullptr;     // nothing for a depth without a reader
    bool depth32 = false;            // the depth is 32 (a message of its own)
    bool unknownMachine = false;     // a machine type the decoder does not know
};

// The comment as stored: at most kCommentCapacity bytes, zero-ended.
struct PicComment {
    char text[kCommentCapacity + 1] = {};
    std::size_t length = 0;

    const char* c_str() const { return text; }
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    std::string_view view() const { return std::string_view(text, length); }
    friend bool operator==(const PicComment& comment, std::string_view text) { return comment.view() == text; }
};

struct PicImage {
    MemoryHooks memory;              // every block of the picture comes from these
    int16_t depth = 0;               // bits per pixel; 8 for two pixels a code
    int16_t width = 0;               // pixels per line
    int16_t height = 0;              // lines
    int16_t posX = 0, posY = 0;      // position on the screen it was made for
    int16_t aspectX = 0, aspectY = 0;  // pixel aspect, horizontal:vertical (-a overrides)
    int16_t machine = 0;             // type word bits 0-3
    int16_t mode = 0;                // type word bits 4-7
    uint16_t typeWord = 0;           // the raw type word
    PicComment comment;              // zero bytes dropped
    std::size_t shownComment = 0;    // start of the comment proper within comment
    char author[kAuthorCapacity + 2] = {};  // up to 18 characters of the key AU, zero-ended
    bool mmUnread = false;           // a /MM/ header whose fields memory did not allow reading
    int16_t paletteBits = 0;         // palette component width (machine 15)
    Block<uint8_t> palette;          // 3 bytes per entry, 2^depth entries; none above 8 bits
    int16_t lines = 0;               // lines to decode; lowered when memory runs short
    ReaderChoice reader;             // the colour reader

    int traceLevel = 0;              // 0 none, 1 line numbers, 2 everything (-z, -z2)
    bool stopAtReadError = false;    // a source that cannot be read fails the decoding
    EventSink events;                // where the decoder's messages and traces go

    BitReader in;
    DecoderState decoder;
};

using PicPtr = Record<PicImage>;

// Machine 1 in mode 2 codes two palette pixels in each 16-bit colour code, whatever
// the high byte of its type word holds: each decoded line is split into two output
// lines of the same width, and the fixed 256-colour palette colours them.
inline bool codesTwoPixels(const PicImage& picture) { return picture.machine == 1 && picture.mode == 2; }

// The comment proper: the comment without a "/mfged5/" or "/MM/" header.
inline const char* shownCommentOf(const PicImage& picture) { return picture.comment.c_str() + picture.shownComment; }

// Tells the picture's sink an event of the detailed trace (level 2), unless the
// reader has failed: nothing is told of the zeros that follow.
inline bool tracing(const PicImage& picture) { return picture.traceLevel == 2 && !picture.in.failed; }
inline void trace(const PicImage& picture, Event event, long a = 0, long b = 0, long c = 0) {
    if (tracing(picture)) report(picture.events, event, a, b, c);
}
