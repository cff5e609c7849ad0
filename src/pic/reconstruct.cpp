// Picture reconstruction: the walk over the change points of a PIC picture, line by
// line, with the chains that carry a colour down the following lines marked in the
// 4-bit code map.
#include "pic/reconstruct.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/file_services.h"
#include "pic/bit_reader.h"
#include "pic/chains.h"
#include "pic/change_point.h"
#include "pic/colour_readers.h"

namespace {

// The 32-bit lengths are printed as the signed 32-bit numbers they were on the
// machine the format comes from.
long asLong(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }

std::unique_ptr<uint8_t[]> allocateRow(const PicImage& picture, std::size_t bytes, int row) {
    if (picture.decoder.rowAllocator != nullptr) return picture.decoder.rowAllocator(bytes, row);
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
}

// The eight code-map bytes from an even pixel x: sixteen pixels.
uint64_t codeWordAt(const uint8_t* codes, int x) {
    uint64_t word;
    std::memcpy(&word, codes + x / 2, sizeof word);
    return word;
}

// The first marked pixel among the sixteen of a code-map word that is not 0, counted
// from the word's first pixel: the first of its bytes that is not 0, and in it the
// left pixel unless only the right one is marked.
int firstMarkIn(uint64_t word, const uint8_t* cells) {
    int first = (std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word)) / 8;
    return 2 * first + ((cells[first] & 0xF0) == 0 ? 1 : 0);
}

// The first pixel from `from` up to `end` (both within the line) whose code in the
// code-map row is not 0, or `end` when there is none. Eight zero bytes, sixteen
// pixels without a chain mark, are passed at a time.
int nextMarked(const uint8_t* codes, int from, int end) {
    int x = from;
    if (x < end && (x & 1) != 0) {
        if ((codes[x / 2] & 0x0F) != 0) return x;
        ++x;
    }
    for (; x + 16 <= end; x += 16) {
        uint64_t word = codeWordAt(codes, x);
        if (word != 0) return x + firstMarkIn(word, codes + x / 2);
    }
    for (; x < end; x += 2) {
        uint8_t cell = codes[x / 2];
        if (cell == 0) continue;
        if ((cell & 0xF0) != 0) return x;
        return x + 1 < end ? x + 1 : end;
    }
    return end;
}

// The code of pixel x in a code-map row.
inline int codeAt(const uint8_t* codes, int x) {
    unsigned column = static_cast<unsigned>(x);
    return codes[column >> 1] >> (~column & 1) * 4 & 0x0F;
}

// What a run works on: the line being built, the line above and the code-map row of
// line y.
struct RunRows {
    PixelWord* line;
    const PixelWord* above;
    const uint8_t* codes;
    int width;
};

RunRows runRowsOf(const PicImage& picture, int16_t y) {
    const DecoderState& d = picture.decoder;
    return {d.lineBuf[y & 1].get(), d.lineBuf[(y - 1) & 1].get(), d.codeMap[y].get(), picture.width};
}

// The pixels from..end-1 of line y, all of one run: the current colour goes on to
// the right, and a chain mark changes it to the colour of its source above, as the
// pixel steps of decodePicture do. Long runs are filled in bulk, sixteen pixels at a
// time while the code map shows no mark, then up to each mark.
// Gives the colour at the end of the run. Traced is false only where the detailed
// trace is off, which spares its check at every mark.
template <bool Traced>
PixelWord decodeRun(const PicImage& picture, const RunRows& rows, int16_t y, int from, int end, PixelWord colour) {
    auto takeMark = [&](int x) {
        int source = x + codeAt(rows.codes, x) - 4;
        if (source >= 0 && source < rows.width) {
            colour = rows.above[source];
            if (Traced) trace(picture, Event::chainedPixelTrace, static_cast<long>(colour), source, y);
        }
    };
    if (end - from <= 4) {
        for (int x = from; x < end; ++x) {
            if (codeAt(rows.codes, x) != 0) takeMark(x);
            rows.line[x] = colour;
        }
        return colour;
    }
    for (int x = from;;) {
        // Sixteen pixels at a time from an even pixel: filled at once while their
        // eight code-map bytes are all 0, and the first word that is not gives the mark.
        uint64_t word = 0;
        while ((x & 1) == 0 && x + 16 <= end && (word = codeWordAt(rows.codes, x)) == 0) {
            std::fill_n(rows.line + x, 16, colour);
            x += 16;
        }
        int marked = word != 0 ? x + firstMarkIn(word, rows.codes + x / 2) : nextMarked(rows.codes, x, end);
        std::fill(rows.line + x, rows.line + marked, colour);
        if (marked == end) return colour;
        takeMark(marked);
        rows.line[marked] = colour;
        x = marked + 1;
    }
}

// The end of the run from x: the next change point or the end of the line. A
// remaining length of 0 (a code that wrapped round) runs on to the end of the line.
int runEnd(int x, uint32_t remaining, int width) {
    uint32_t room = static_cast<uint32_t>(width - x);
    return remaining == 0 || remaining > room ? width : x + static_cast<int>(remaining);
}

// One line of the walk for one colour coding, with the bit reader and the cache
// in locals (see change_point.h), which the compiler can keep in registers. It tells
// nothing of its own, so it serves every run without the detailed trace.
template <class Coding>
void walkLineWithCursor(PicImage& picture) {
    WalkState& walk = picture.decoder.walk;
    const int width = picture.width;
    BitCursor in(picture);
    CacheCursor cache(picture);
    int x = walk.x;
    const int16_t y = walk.y;
    PixelWord colour = walk.colour;
    uint32_t remaining = walk.remaining;
    bool atChangePoint = walk.atChangePoint;
    const RunRows rows = runRowsOf(picture, y);
    // The short runs of busy pictures go pixel by pixel in place, the one-pixel run,
    // the commonest, without working out where it ends.
    auto onePixel = [&] {
        int code = codeAt(rows.codes, x);
        if (code != 0 && static_cast<unsigned>(x + code - 4) < static_cast<unsigned>(width)) {
            colour = rows.above[x + code - 4];
        }
        rows.line[x++] = colour;
    };
    for (;;) {
        if (atChangePoint) readChangePoint<Coding>(picture, in, cache, x, y, colour, remaining);
        if (remaining == 1) {
            onePixel();
            remaining = 0;
        } else {
            int end = runEnd(x, remaining, width);
            int from = x;
            if (end - from <= 2) {
                while (x < end) onePixel();
            } else {
                colour = decodeRun<false>(picture, rows, y, x, end, colour);
                x = end;
            }
            remaining -= static_cast<uint32_t>(end - from);
        }
        if (x == width) break;
        atChangePoint = remaining == 0;
    }
    in.store(picture);
    cache.store(picture);
    walk = WalkState{0, static_cast<int16_t>(y + 1), colour, remaining, remaining == 0};
}

// One line of the walk through the plain readers, which tell the detailed trace:
// runs at once up to the next change point or the end of the line, or, without the
// fast paths, pixel by pixel.
void walkLinePlainly(PicImage& picture) {
    WalkState& walk = picture.decoder.walk;
    const int16_t width = picture.width;
    const int16_t y = walk.y;
    int16_t& x = walk.x;
    for (;;) {
        if (walk.atChangePoint) {
            walk.colour = picture.decoder.readColour(picture);
            if (getBit(picture.in) == 1) readChain(picture, x, y);
            walk.remaining = getLength(picture.in);
            trace(picture, Event::changePointTrace, static_cast<long>(walk.colour), asLong(walk.remaining));
        }
        if (decoderFastPaths) {
            int end = runEnd(x, walk.remaining, width);
            walk.colour = decodeRun<true>(picture, runRowsOf(picture, y), y, x, end, walk.colour);
            walk.remaining -= static_cast<uint32_t>(end - x);
            x = static_cast<int16_t>(end);
            walk.atChangePoint = walk.remaining == 0;
            if (x == width) break;
            continue;
        }
        // A chain mark takes the colour of its source pixel in the line above, even at
        // a change point whose colour was just read. A source outside the line comes
        // only from a damaged file and is ignored: the current colour stays.
        int k = getCode(picture, x, y);
        if (k != 0) {
            int source = x + k - 4;
            if (source >= 0 && source < width) {
                walk.colour = picture.decoder.lineBuf[(y - 1) & 1][source];
                trace(picture, Event::chainedPixelTrace, static_cast<long>(walk.colour), source, y);
            }
        }
        picture.decoder.lineBuf[y & 1][x] = walk.colour;
        ++x;
        --walk.remaining;
        walk.atChangePoint = walk.remaining == 0;
        if (x == width) break;
    }
    x = 0;
    walk.y = static_cast<int16_t>(y + 1);
}

using LineWalk = void (*)(PicImage& picture);

// The walk made for the picture's colour reader, or the plain one for a colour
// reader that has none.
LineWalk walkFor(const PicImage& picture) {
    ColourReader reader = picture.decoder.readColour;
    if (reader == readP4) return walkLineWithCursor<CodingP4>;
    if (reader == readP8) return walkLineWithCursor<CodingP8>;
    if (reader == readP12) return walkLineWithCursor<CodingP12>;
    if (reader == readP15) return walkLineWithCursor<CodingP15>;
    if (reader == readP16) return walkLineWithCursor<CodingP16>;
    if (reader == readP24) return walkLineWithCursor<CodingP24>;
    if (reader == readPmac) return picture.depth == 16 ? walkLineWithCursor<CodingPmacWide> : walkLineWithCursor<CodingPmac>;
    if (reader == readP16m1) return walkLineWithCursor<CodingP16m1>;
    if (reader == readP8va) return walkLineWithCursor<CodingP8va>;
    return walkLinePlainly;
}

// The end of decoding: the buffers that only the decoding needs go back at once. The
// code-map rows go first to last: each then joins the free block of the rows before
// it, and the heap is handed back to the system once at the end, where freeing from
// the last row up would shrink it again and again.
void releaseDecodeBuffers(PicImage& picture) {
    DecoderState& d = picture.decoder;
    d.cache.reset();
    if (d.codeMap) {
        int rows = picture.lines < picture.height ? picture.lines : picture.height;
        for (int y = 0; y < rows; ++y) d.codeMap[y].reset();
    }
    d.codeMap.reset();
    d.lineBuf[1].reset();
    d.lineBuf[0].reset();
}

// Decoding has ended, for good: nothing more is given, and the buffers go back.
PicResult finish(PicImage& picture, PicResult result) {
    picture.decoder.finished = true;
    picture.decoder.result = result;
    releaseDecodeBuffers(picture);
    return result;
}

// The code map, row by row, so that a shortage still leaves the top of the picture
// to convert; then the first length and the walk for the picture.
PicResult startDecoding(PicImage& picture) {
    DecoderState& d = picture.decoder;
    d.started = true;
    const int16_t width = picture.width;
    const std::size_t rowBytes = static_cast<std::size_t>((width + 1) / 2);
    for (int16_t y = 0; y < picture.lines; ++y) {
        std::unique_ptr<uint8_t[]> row = allocateRow(picture, rowBytes, y);
        if (!row) {
            if (y == 0) {
                report(picture.events, Event::decodeNoMemory);
                return PicResult::noMemory;
            }
            report(picture.events, Event::partialDecode, y);
            picture.lines = y;
            break;
        }
        d.codeMap[y] = std::move(row);
    }

    uint32_t first = getLength(picture.in);
    if (first != 1) {
        trace(picture, Event::lengthTrace, asLong(first));
        if (!picture.in.failed) report(picture.events, Event::firstLength, static_cast<int16_t>(first));
        d.walk.remaining = first - 1;
        d.walk.colour = 0;
        d.walk.atChangePoint = false;
    }
    // Without the detailed trace the walk keeps the bit reader in locals.
    d.walkLine = decoderFastPaths && picture.traceLevel != 2 ? walkFor(picture) : walkLinePlainly;
    return picture.in.failed ? PicResult::truncated : PicResult::ok;
}

}  // namespace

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
    // A line of pixel words counts 4 bytes a pixel and a row reference 4 bytes, so a
    // line of more than 16383 pixels or a picture of more than 16383 lines does not
    // fit a block and fails here.
    d.lineBuf[0] = callocOrReport<PixelWord>(static_cast<uint16_t>(picture.width), 4, picture.events);
    d.lineBuf[1] = callocOrReport<PixelWord>(static_cast<uint16_t>(picture.width), 4, picture.events);
    if (!initColourCache(picture)) return PicResult::noFixedMemory;
    if (!chooseReader(picture)) return PicResult::badDepth;
    d.codeMap = callocOrReport<std::unique_ptr<uint8_t[]>>(static_cast<uint16_t>(picture.height), 4, picture.events);
    // The two-pixels-per-code mode cannot be split without its line, so it is not
    // decoded at all rather than decoded into nowhere.
    bool splitMissing = picture.machine == 1 && picture.mode == 2 && !d.splitLine;
    if (!d.lineBuf[0] || !d.lineBuf[1] || !d.codeMap || splitMissing) {
        d.codeMap.reset();
        report(picture.events, Event::decodeNoMemory);
        return PicResult::noMemory;
    }
    return PicResult::ok;
}

const PixelWord* decodeNextLine(PicImage& picture, PicResult& result) {
    DecoderState& d = picture.decoder;
    if (d.finished) {
        result = d.result;
        return nullptr;
    }
    if (!d.codeMap) {
        result = prepareDecoding(picture);
        if (result != PicResult::ok) {
            finish(picture, result);
            return nullptr;
        }
    }
    if (!d.started) {
        // A picture without pixels has no line to give.
        if (picture.width <= 0 || picture.lines <= 0) {
            result = finish(picture, PicResult::ok);
            return nullptr;
        }
        result = startDecoding(picture);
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
    d.walkLine(picture);
    if (picture.in.failed) {
        result = finish(picture, PicResult::truncated);
        return nullptr;
    }
    result = PicResult::ok;
    return d.lineBuf[y & 1].get();
}

PicResult decodePicture(PicImage& picture, void* context, LineOperation takeLine) {
    PicResult result = PicResult::ok;
    while (const PixelWord* line = decodeNextLine(picture, result)) {
        if (picture.typeWord != 0x0021) {
            takeLine(context, line);
            continue;
        }
        const PixelWord* halves = splitPairs(picture, line);
        takeLine(context, halves);
        takeLine(context, halves + picture.width);
    }
    return result;
}
