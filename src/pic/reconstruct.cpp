// Picture reconstruction: the walk over the change points of a PIC picture, line by
// line, with the chains that carry a colour down the following lines marked in the
// 4-bit code map.
#include "pic/reconstruct.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/allocation.h"
#include "pic/bit_reader.h"
#include "pic/chains.h"
#include "pic/colour_readers.h"

namespace {

// The 32-bit lengths are printed as the signed 32-bit numbers they were on the
// machine the format comes from.
long asLong(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }

// The first pixel from x on whose code in the code-map row is not 0, or the width when
// there is none: sixteen pixels, eight bytes of the row (which has eight bytes to
// spare after the line), at a time. The load's first byte is that of x's pair; when x
// is its right pixel the left one is masked off. In the first byte that is not 0 the
// left pixel is marked unless only the low half is.
int nextMarked(const uint8_t* codes, int x, int width) {
    for (; x < width; x = (x & ~1) + 16) {
        uint64_t word;
        std::memcpy(&word, codes + (x >> 1), sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        if ((x & 1) != 0) word &= ~uint64_t{0xF0};
        if (word == 0) continue;
        int byte = std::countr_zero(word) >> 3;
        int marked = (x & ~1) + 2 * byte + ((word >> (8 * byte) & 0xF0) == 0 ? 1 : 0);
        return marked < width ? marked : width;
    }
    return width;
}

// Pixel words a line buffer has to spare after the line, for fillPixels.
constexpr int kLineSpare = 8;

// The pixels from x to end of a line (x within it), all in one colour: four at once,
// even when end is x, then eight at a time. The stores may go up to seven pixels past
// end, into pixels that the walk, which goes from left to right, writes afterwards,
// or into the line buffer's spare words.
inline void fillPixels(PixelWord* line, int x, int end, PixelWord colour) {
    const PixelWord four[4] = {colour, colour, colour, colour};
    std::memcpy(line + x, four, sizeof four);
    for (x += 4; x < end; x += 8) {
        std::memcpy(line + x, four, sizeof four);
        std::memcpy(line + x + 4, four, sizeof four);
    }
}

// A line buffer holds, after the line and its spare words, what the first pass of a
// walk in two passes notes (walkInTwoPasses): a bit for each pixel that is a change point, 32 pixels a
// word, in whole groups of 64.
int changeWords(int width) { return 2 * ((width + 63) / 64); }

// A line buffer of the line, its spare words and the walk's notes (see above),
// allowed and told as the width alone.
Block<PixelWord> allocateLine(PicImage& picture) {
    const uint16_t width = static_cast<uint16_t>(picture.width);
    return blockOrReport<PixelWord>(&picture.memory, width, 4, picture.events, lineBufferWords(width));
}

// The end of the run from x: the next change point or the end of the line. A
// remaining length of 0 (a code that wrapped round) runs on to the end of the line.
int runEnd(int x, uint32_t remaining, int width) {
    uint32_t room = static_cast<uint32_t>(width - x);
    return remaining == 0 || remaining > room ? width : x + static_cast<int>(remaining);
}

// The change point at x of line y, from bit pos of the reader (which the caller holds,
// see bit_reader.h) through the slots and head of the cache that the caller holds: its
// colour, the chain flag (and the chain, marked in the code map) and the length to the
// next change point, in *remaining. One load for the colour, the chain flag and a
// length code of up to 30 bits, and in the plain walk for the start of a chain too
// (kChainStarts); after a longer chain, or for a longer code, the length is loaded
// anew. A traced walk tells each field, a chain's steps through takeChain.
template <class Coding, WalkKind Kind>
[[gnu::always_inline]] inline PixelWord takeChangePoint(PicImage& picture, uint32_t& pos, ColourCacheSlot* cache,
                                                        int& head, int x, int y, uint32_t* remaining) {
    constexpr bool Traced = Kind == WalkKind::traced;
    BitReader& in = picture.in;
    makeRoom(in, pos);
    uint64_t bits = peekBits(in.buffer.get(), pos);
    PixelWord colour = takeColour<Coding, Traced>(picture, bits, pos, cache, head);
    ++pos;
    if (bits >> 63 != 0 && Kind == WalkKind::plain) {
        // The chain's start from the bits loaded, and when it ends there, the length
        // after it too; the rest of a longer chain, and its length, loaded anew.
        const ChainStart& start = kChainStarts.of[(bits << 1) >> 54];
        pos += start.bits;
        long stepX = x, stepY = y;
        for (int i = 0; i < start.steps; ++i) {
            const unsigned code = start.codes[i];
            ++stepY;
            stepX += 4 - static_cast<long>(code);
            if (stepY < picture.lines && static_cast<unsigned long>(stepX) < static_cast<unsigned long>(picture.width))
                markCode(picture.decoder.codeMap.rows[stepY], static_cast<unsigned>(stepX), code);
        }
        if (start.ended) {
            *remaining = takeLength(in, pos, bits << (1 + start.bits), 56 - kColourBits<Coding> - start.bits);
        } else {
            pos = takeChain<Kind>(picture, pos, stepX, stepY);
            *remaining = takeLength(in, pos, 0, 0);
        }
    } else if (bits >> 63 != 0) {
        pos = takeChain<Kind>(picture, pos, x, y);
        *remaining = takeLength(in, pos, 0, 0);
    } else {
        *remaining = takeLength(in, pos, bits << 1, 56 - kColourBits<Coding>);
    }
    if constexpr (Traced) {
        traceAt(picture, pos, Event::changePointTrace, static_cast<long>(colour), asLong(*remaining));
    }
    return colour;
}

// a when pick is 1, b when it is 0, by a mask.
inline PixelWord chosen(PixelWord pick, PixelWord a, PixelWord b) {
    const PixelWord mask = 0 - pick;
    return (a & mask) | (b & ~mask);
}

// The line's chain marks of the 16 pixels from x (x even) as the low 16 bits, bit i
// for pixel x + i: the 8 bytes of the code-map row from x's pair on, where pixel 2j
// of them is the high half of byte j and pixel 2j + 1 the low half.
inline uint64_t marksOf16(const uint8_t* codes, int x) {
    uint64_t word;
    std::memcpy(&word, codes + (x >> 1), sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // Bit 0 of each half: whether any of its four bits is set.
    word |= word >> 2;
    word |= word >> 1;
    const uint64_t lowBits = 0x0101010101010101;
    // Pixel 2j + b of the 16 at bit 8j + b, then the two bits of each byte side by side.
    uint64_t t = (word >> 4 & lowBits) | (word & lowBits) << 1;
    t = (t | t >> 6) & 0x000F000F000F000F;
    t = (t | t >> 12) & 0x000000FF000000FF;
    return (t | t >> 24) & 0xFFFF;
}

// The line's chain marks of the 64 pixels from x (x a multiple of 64), bit i for pixel
// x + i; the row has its 8 bytes to spare after the line, so each load of 16 pixels
// that starts in the line stays in the row, and pixels past the line are never
// marked.
inline uint64_t marksOf64(const uint8_t* codes, int x, int width) {
    uint64_t marks = marksOf16(codes, x);
    for (int i = 16; i < 64 && x + i < width; i += 16) marks |= marksOf16(codes, x + i) << i;
    return marks;
}

// The pixels from x to end of a line (x below end, end at most the width), all in
// one colour, and no other: four at a time, the four pixels from end on (the line's
// or its spare words) put back as they were.
inline void fillExactly(PixelWord* line, int x, int end, PixelWord colour) {
    PixelWord after[4];
    std::memcpy(after, line + end, sizeof after);
    const PixelWord four[4] = {colour, colour, colour, colour};
    for (; x < end; x += 4) std::memcpy(line + x, four, sizeof four);
    std::memcpy(line + end, after, sizeof after);
}

// The colour of pixel x of a line whose runs are filled, from x on to the next change
// point or mark: the colour of the mark's source in the line above when the pixel is
// marked (and the source is in the line), else the pixel's own when it is a change
// point (isChange 1), else the colour before it. Chosen by masks rather than tests,
// which the compiler would make branches, with the source kept within the line for
// the load whether it is used or not.
inline PixelWord colourAt(const PixelWord* line, const PixelWord* above, const uint8_t* codes, int x, int width,
                          uint64_t isChange, PixelWord before) {
    const PixelWord own = chosen(static_cast<PixelWord>(isChange), line[x], before);
    const int code = codeIn(codes, static_cast<unsigned>(x));
    const int source = x + code - 4;
    const PixelWord chained = (code != 0) & (static_cast<unsigned>(source) < static_cast<unsigned>(width));
    const int loaded = x + static_cast<int>(static_cast<PixelWord>(source - x) & (0 - chained));
    return chosen(chained, above[loaded], own);
}

// The walk of one line, made for one colour coding, with the reader's position and
// the cache's head in locals. At each change point it reads the colour, the chain flag
// (and the chain) and the length to the next change point. The colour goes on to the
// right up to the next change point; a chain mark changes it to the colour of the
// mark's source in the line above, even at a change point whose colour was just read
// (a source outside the line comes only from a damaged file and is ignored). The
// chains of a line mark only the lines below, so the line's marks are known before it
// starts. Traced is the detailed trace, told after each field; without it the reads
// past the end are told at the end of the line, the only place where anything is
// told. A resumable walk is the plain one whose chains mark only what the data says
// (chains.h). The walk takes the line in one pass or in two (walkLine); each gives
// the change points it read.

// In one pass: the walk keeps the line's next mark at hand and fills the pixels
// between in bulk. The detailed trace is told in this order, the order of the fields
// and pixels along the line.
template <class Coding, WalkKind Kind>
int walkInOnePass(PicImage& picture) {
    DecoderState& d = picture.decoder;
    BitReader& in = picture.in;
    const int16_t y = d.walk.y;
    const int width = picture.width;
    PixelWord* const line = d.lineBuf[y & 1].get();
    const PixelWord* const above = d.lineBuf[(y - 1) & 1].get();
    const uint8_t* const codes = d.codeMap.rows[y];
    ColourCacheSlot* const cache = d.cache.get();
    int head = d.cacheHead;
    uint32_t pos = in.pos;
    PixelWord colour = d.walk.colour;
    uint32_t remaining = d.walk.remaining;
    bool changePoint = d.walk.atChangePoint;
    int changes = 0;
    int mark = nextMarked(codes, 0, width);
    for (int x = 0; x < width; changePoint = true) {
        if (changePoint) {
            colour = takeChangePoint<Coding, Kind>(picture, pos, cache, head, x, y, &remaining);
            ++changes;
        }
        const int end = runEnd(x, remaining, width);
        remaining -= static_cast<uint32_t>(end - x);
        for (;;) {
            const int stop = mark < end ? mark : end;
            fillPixels(line, x, stop, colour);
            x = stop;
            if (x == end) break;
            int source = x + codeIn(codes, static_cast<unsigned>(x)) - 4;
            if (static_cast<unsigned>(source) < static_cast<unsigned>(width)) {
                colour = above[source];
                if constexpr (Kind == WalkKind::traced) {
                    trace(picture, Event::chainedPixelTrace, static_cast<long>(colour), source, y);
                }
            }
            line[x++] = colour;
            mark = nextMarked(codes, x, width);
        }
    }
    d.cacheHead = static_cast<int16_t>(head);
    in.pos = pos;
    tellReadsPastEnd(in);
    d.walk = WalkState{0, static_cast<int16_t>(y + 1), colour, remaining, remaining == 0};
    return changes;
}

// In two passes, for a line whose marks and change points come in an order the
// processor cannot guess, where a branch between them would go wrong at every other
// one. The change points depend on the bits alone, so the first pass reads them and
// fills their runs as if there were no marks, noting which pixels are change points
// after the line (changeWords). The second goes from mark to mark, 64 pixels at a
// time: the pixel takes the mark's colour (colourAt), and so do the pixels after it
// up to the next change point or mark, and nothing else is touched.
template <class Coding, WalkKind Kind>
int walkInTwoPasses(PicImage& picture) {
    DecoderState& d = picture.decoder;
    BitReader& in = picture.in;
    const int16_t y = d.walk.y;
    const int width = picture.width;
    PixelWord* const line = d.lineBuf[y & 1].get();
    const PixelWord* const above = d.lineBuf[(y - 1) & 1].get();
    const uint8_t* const codes = d.codeMap.rows[y];
    PixelWord* const changeBits = line + width + kLineSpare;
    std::memset(changeBits, 0, static_cast<std::size_t>(changeWords(width)) * sizeof(PixelWord));

    // The first pass: the change points and their runs.
    ColourCacheSlot* const cache = d.cache.get();
    int head = d.cacheHead;
    uint32_t pos = in.pos;
    uint32_t remaining = d.walk.remaining;
    PixelWord colour = d.walk.colour;
    int changes = 0;
    int x = 0;
    if (!d.walk.atChangePoint) {
        x = runEnd(0, remaining, width);
        remaining -= static_cast<uint32_t>(x);
        fillPixels(line, 0, x, colour);
    }
    while (x < width) {
        colour = takeChangePoint<Coding, Kind>(picture, pos, cache, head, x, y, &remaining);
        ++changes;
        changeBits[x >> 5] |= PixelWord{1} << (x & 31);
        const int end = runEnd(x, remaining, width);
        remaining -= static_cast<uint32_t>(end - x);
        fillPixels(line, x, end, colour);
        x = end;
    }
    d.cacheHead = static_cast<int16_t>(head);
    in.pos = pos;
    tellReadsPastEnd(in);

    // The second pass: the marks.
    bool refilledToEnd = false;
    for (int group = 0; group < width; group += 64) {
        const uint64_t changeAt = changeBits[group >> 5] | uint64_t{changeBits[(group >> 5) + 1]} << 32;
        const uint64_t marks = marksOf64(codes, group, width);
        // A run that the group before refilled up to its end goes on into this one
        // in the colour it was refilled with, from the group's first pixel.
        uint64_t events = marks | (refilledToEnd ? 1 : 0);
        refilledToEnd = false;
        const int groupEnd = group + 64 < width ? group + 64 : width;
        while (events != 0) {
            const int at = std::countr_zero(events);
            events &= events - 1;
            const int from = group + at;
            const PixelWord before = from == 0 ? d.walk.colour : line[from - 1];
            const PixelWord marked = colourAt(line, above, codes, from, width, changeAt >> at & 1, before);
            int stop = group + std::countr_zero((changeAt | marks) & ~((uint64_t{2} << at) - 1));
            refilledToEnd = stop >= groupEnd;
            stop = refilledToEnd ? groupEnd : stop;
            fillExactly(line, from, stop, marked);
        }
    }
    d.walk = WalkState{0, static_cast<int16_t>(y + 1), line[width - 1], remaining, remaining == 0};
    return changes;
}

// One line of the walk. Both ways give the same pixels; the choice is only one of
// speed, made by the line before: lines of a photograph, where one pixel in a few is
// a change point and marks fall in between, go in two passes, and lines of long runs,
// where the branch between marks and change points goes the same way nearly always,
// in one. The detailed trace always goes in one pass.
template <class Coding, WalkKind Kind>
void walkLine(PicImage& picture) {
    DecoderState& d = picture.decoder;
    const bool dense = 16 * d.changesBefore >= picture.width;
    if (Kind != WalkKind::traced && dense) d.changesBefore = walkInTwoPasses<Coding, Kind>(picture);
    else d.changesBefore = walkInOnePass<Coding, Kind>(picture);
}

using LineWalk = void (*)(PicImage& picture);

template <class Coding>
LineWalk walkOf(const PicImage& picture) {
    if (picture.in.source.mayWait) return walkLine<Coding, WalkKind::resumable>;
    return picture.traceLevel == 2 ? walkLine<Coding, WalkKind::traced> : walkLine<Coding, WalkKind::plain>;
}

// The walk made for the picture's colour reader.
LineWalk walkFor(const PicImage& picture) {
    ColourReader reader = picture.reader.read;
    if (reader == readP4) return walkOf<CodingP4>(picture);
    if (reader == readP8) return walkOf<CodingP8>(picture);
    if (reader == readP12) return walkOf<CodingP12>(picture);
    if (reader == readP15) return walkOf<CodingP15>(picture);
    if (reader == readP16) return walkOf<CodingP16>(picture);
    if (reader == readP24) return walkOf<CodingP24>(picture);
    if (reader == readPmac) return picture.depth == 16 ? walkOf<CodingPmacWide>(picture) : walkOf<CodingPmac>(picture);
    if (reader == readP16m1) return walkOf<CodingP16m1>(picture);
    return walkOf<CodingP8va>(picture);
}

// Decoding has ended, for good: nothing more is given, and the buffers go back.
PicResult finish(PicImage& picture, PicResult result) {
    picture.decoder.finished = true;
    picture.decoder.result = result;
    releaseDecodeBuffers(picture);
    return result;
}

// Where the decoding stands, kept before a line of a source that may wait.
void setResumeMark(PicImage& picture) {
    DecoderState& d = picture.decoder;
    d.mark.bit = markReader(picture.in);
    d.mark.walk = d.walk;
    d.mark.cacheHead = d.cacheHead;
    std::memcpy(d.mark.cache, d.cache.get(), sizeof d.mark.cache);
}

// Back to the mark, when the source ran out of bytes before the line was decoded:
// needMore, or noMemory when the bytes since the mark could not be kept.
PicResult returnToResumeMark(PicImage& picture) {
    DecoderState& d = picture.decoder;
    d.walk = d.mark.walk;
    d.cacheHead = d.mark.cacheHead;
    std::memcpy(d.cache.get(), d.mark.cache, sizeof d.mark.cache);
    if (picture.in.outOfMemory || !returnToMark(picture.in, d.mark.bit)) return PicResult::noMemory;
    return PicResult::needMore;
}

// The code map, row by row, so that a shortage still leaves the top of the picture
// to convert.
PicResult makeCodeMap(PicImage& picture) {
    DecoderState& d = picture.decoder;
    CodeMap& map = d.codeMap;
    d.mapMade = true;
    // Eight bytes to spare after each row, for the loads of nextMarked.
    const std::size_t rowBytes = static_cast<std::size_t>((picture.width + 1) / 2) + 8;
    for (int16_t y = 0; y < picture.lines; ++y) {
        uint8_t* row = static_cast<uint8_t*>(allocateZeroed(&picture.memory, rowBytes));
        if (row == nullptr) {
            if (y == 0) {
                report(picture.events, Event::decodeNoMemory);
                return PicResult::noMemory;
            }
            report(picture.events, Event::partialDecode, y);
            picture.lines = y;
            break;
        }
        map.rows[y] = row;
        map.made = static_cast<int16_t>(y + 1);
    }
    return PicResult::ok;
}

// The first length, and the walk for the picture.
PicResult startDecoding(PicImage& picture) {
    DecoderState& d = picture.decoder;
    const bool resumable = picture.in.source.mayWait;
    if (resumable) setResumeMark(picture);
    uint32_t first = getLength(picture.in);
    if (picture.in.waiting || picture.in.outOfMemory) return returnToResumeMark(picture);
    d.started = true;
    if (first != 1) {
        trace(picture, Event::lengthTrace, asLong(first));
        if (!picture.in.failed) report(picture.events, Event::firstLength, static_cast<int16_t>(first));
        d.walk.remaining = first - 1;
        d.walk.colour = 0;
        d.walk.atChangePoint = false;
    }
    d.walkLine = walkFor(picture);
    return picture.in.failed ? PicResult::truncated : PicResult::ok;
}

// What the reader's state makes of a line just walked: ok, or the end of the
// decoding.
PicResult readerResult(const PicImage& picture) {
    if (picture.in.readFailed && picture.stopAtReadError) return PicResult::readFailed;
    if (picture.in.failed) return PicResult::truncated;
    return PicResult::ok;
}

}  // namespace

std::size_t lineBufferWords(int width) {
    return static_cast<std::size_t>(width) + kLineSpare + static_cast<std::size_t>(changeWords(width));
}

void CodeMap::release() {
    // First to last: each row then joins the free block of the rows before it (see
    // reconstruct.h).
    for (int y = 0; y < made; ++y) releaseBlock(memory, rows[y]);
    made = 0;
    rows.reset();
}

void releaseDecodeBuffers(PicImage& picture) {
    DecoderState& d = picture.decoder;
    d.cache.reset();
    d.codeMap.release();
    d.lineBuf[1].reset();
    d.lineBuf[0].reset();
}

PixelWord* splitPairs(PicImage& picture, const PixelWord* line) {
    PixelWord* out = picture.decoder.splitLine.get();
    for (int i = 0; i < picture.width; ++i) {
        uint16_t code = static_cast<uint16_t>(line[i]);
        out[2 * i] = palettePixel(picture, static_cast<uint8_t>(code), 8);
        out[2 * i + 1] = palettePixel(picture, static_cast<uint8_t>(code >> 8), 8);
    }
    return out;
}

PicResult prepareDecoding(PicImage& picture) {
    DecoderState& d = picture.decoder;
    if (d.prepared) return PicResult::ok;
    // A line of pixel words counts 4 bytes a pixel and a row reference 4 bytes, so a
    // line of more than 16383 pixels or a picture of more than 16383 lines does not
    // fit a block and fails here.
    d.lineBuf[0] = allocateLine(picture);
    d.lineBuf[1] = allocateLine(picture);
    if (!initColourCache(picture)) return PicResult::noFixedMemory;
    if (!tellReaderChoice(picture)) return PicResult::badDepth;
    // Two pixels a code cannot be split without their line, so such a picture is not
    // decoded at all rather than decoded into nowhere.
    if (codesTwoPixels(picture)) {
        uint16_t words = static_cast<uint16_t>(2 * picture.width + 1);
        d.splitLine = blockOrReport<PixelWord>(&picture.memory, words, 4, picture.events);
    }
    d.codeMap.rows = blockOrReport<uint8_t*>(&picture.memory, static_cast<uint16_t>(picture.height), 4, picture.events,
                                             static_cast<uint16_t>(picture.height));
    bool splitMissing = codesTwoPixels(picture) && !d.splitLine;
    if (!d.lineBuf[0] || !d.lineBuf[1] || !d.codeMap.rows || splitMissing) {
        d.codeMap.rows.reset();
        report(picture.events, Event::decodeNoMemory);
        return PicResult::noMemory;
    }
    d.prepared = true;
    return PicResult::ok;
}

const PixelWord* decodeNextLine(PicImage& picture, PicResult& result) {
    DecoderState& d = picture.decoder;
    if (d.finished) {
        result = d.result;
        return nullptr;
    }
    if (!d.prepared) {
        result = prepareDecoding(picture);
        if (result != PicResult::ok) {
            finish(picture, result);
            return nullptr;
        }
    }
    if (!d.mapMade) {
        result = makeCodeMap(picture);
        if (result != PicResult::ok) {
            finish(picture, result);
            return nullptr;
        }
    }
    if (!d.started) {
        result = startDecoding(picture);
        if (result == PicResult::needMore) return nullptr;
        if (result == PicResult::ok) result = readerResult(picture);
        if (result != PicResult::ok) {
            finish(picture, result);
            return nullptr;
        }
    }
    if (d.walk.y >= picture.lines) {
        result = finish(picture, PicResult::ok);
        return nullptr;
    }
    const int16_t y = d.walk.y;
    const bool resumable = picture.in.source.mayWait;
    if (resumable) setResumeMark(picture);
    d.walkLine(picture);
    if (resumable && (picture.in.waiting || picture.in.outOfMemory)) {
        result = returnToResumeMark(picture);
        if (result != PicResult::needMore) finish(picture, result);
        return nullptr;
    }
    result = readerResult(picture);
    if (result != PicResult::ok) {
        finish(picture, result);
        return nullptr;
    }
    return d.lineBuf[y & 1].get();
}
