// Picture reconstruction: the walk over the change points of a PIC picture, the
// chains that carry a colour down the following lines, the 4-bit code map that
// remembers where they pass, and the hand-over of each finished line through the
// line hooks to the writer.
#include "pic/reconstruct.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "driver/file_services.h"
#include "driver/messages.h"
#include "lineproc/widen.h"
#include "pic/bit_reader.h"
#include "pic/change_point.h"
#include "pic/colour_readers.h"
#include "pic/trace.h"
#include "platform/console.h"

namespace {

// The 32-bit lengths are printed as the signed 32-bit numbers they were on the
// machine the format comes from.
long asLong(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }

std::unique_ptr<uint8_t[]> allocateRow(const PicImage& picture, std::size_t bytes, int row) {
    if (picture.rowAllocator != nullptr) return picture.rowAllocator(bytes, row);
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
}

// Hands on one line the number of times its hooks ask for. A picture of type word
// 0x0021 gives two output lines per decoded line (its two halves after the split);
// a negative widen repeats each of them; the dither runs before every call of the
// writer, so a repeated line is dithered again each time.
void emitLine(PicImage& picture, int16_t y, void* writerContext, LineOperation writeLine) {
    PixelWord* line = picture.lineBuf[y & 1].get();
    bool split = false;
    if (picture.typeWord == 0x0021) {
        split = true;
        line = splitPairs(picture, line);
    }
    for (;;) {
        PixelWord* out = line;
        int repeat = 0;
        if (picture.widen > 0) out = widenLine(picture, line);
        else if (picture.widen < 0) repeat = -picture.widen;
        for (;;) {
            if (picture.dither != 0 && picture.ditherLine != nullptr) picture.ditherLine(picture, out);
            writeLine(writerContext, out);
            if (traceLevel == 1) say(msg::lineCount, static_cast<int>(y));
            else if (traceLevel == 2) say(msg::lineCountTrace, static_cast<int>(y));
            if (repeat == 0) break;
            --repeat;
        }
        if (!split) break;
        split = false;
        line = picture.splitLine.get() + picture.width;
    }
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
    return {picture.lineBuf[y & 1].get(), picture.lineBuf[(y - 1) & 1].get(), picture.codeMap[y].get(), picture.width};
}

// The pixels from..end-1 of line y, all of one run: the current colour goes on to
// the right, and a chain mark changes it to the colour of its source above, as the
// pixel steps of decodePicture do. Long runs are filled in bulk, sixteen pixels at a
// time while the code map shows no mark, then up to each mark.
// Gives the colour at the end of the run. Traced is false only where the detailed
// trace is off, which spares its check at every mark.
template <bool Traced>
PixelWord decodeRun(const RunRows& rows, int16_t y, int from, int end, PixelWord colour) {
    auto takeMark = [&](int x) {
        int source = x + codeAt(rows.codes, x) - 4;
        if (source >= 0 && source < rows.width) {
            colour = rows.above[source];
            if (Traced && traceLevel == 2) {
                say(msg::chainedPixelTrace, static_cast<unsigned long>(colour), source, static_cast<int>(y));
            }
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

// Where the walk over the pixels stands: the next pixel, the current colour, the
// pixels left to the next change point, and whether the next pixel is one.
struct WalkState {
    int16_t x = 0;
    int16_t y = 0;
    PixelWord colour = 0;
    uint32_t remaining = 0;
    bool atChangePoint = true;
};

// The end of the run from x: the next change point or the end of the line. A
// remaining length of 0 (a code that wrapped round) runs on to the end of the line.
int runEnd(int x, uint32_t remaining, int width) {
    uint32_t room = static_cast<uint32_t>(width - x);
    return remaining == 0 || remaining > room ? width : x + static_cast<int>(remaining);
}

// The walk to the last line for one colour coding, with the bit reader in locals
// (see change_point.h). It prints nothing of its own, so it serves every run without
// the detailed trace. The window goes back to the record around each line's hand-over.
template <class Coding>
void walkWithCursor(PicImage& picture, const WalkState& walk, void* writerContext, LineOperation writeLine) {
    const int width = picture.width;
    BitCursor in(picture);
    CacheCursor cache(picture);
    // The walk in locals, which the compiler can keep in registers.
    int x = walk.x;
    int16_t y = walk.y;
    PixelWord colour = walk.colour;
    uint32_t remaining = walk.remaining;
    bool atChangePoint = walk.atChangePoint;
    RunRows rows = runRowsOf(picture, y);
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
                colour = decodeRun<false>(rows, y, x, end, colour);
                x = end;
            }
            remaining -= static_cast<uint32_t>(end - from);
        }
        if (x == width) {
            in.store(picture);
            emitLine(picture, y, writerContext, writeLine);
            x = 0;
            ++y;
            if (y >= picture.lines) {
                cache.store(picture);
                return;
            }
            rows = runRowsOf(picture, y);
            in.load(picture);
        }
        atChangePoint = remaining == 0;
    }
}

using Walk = void (*)(PicImage& picture, const WalkState& walk, void* writerContext, LineOperation writeLine);

// The walk made for the picture's colour reader, or nothing for a colour reader that
// has none.
Walk walkFor(const PicImage& picture) {
    ColourReader reader = picture.readColour;
    if (reader == readP4) return walkWithCursor<CodingP4>;
    if (reader == readP8) return walkWithCursor<CodingP8>;
    if (reader == readP12) return walkWithCursor<CodingP12>;
    if (reader == readP15) return walkWithCursor<CodingP15>;
    if (reader == readP16) return walkWithCursor<CodingP16>;
    if (reader == readP24) return walkWithCursor<CodingP24>;
    if (reader == readPmac) return picture.depth == 16 ? walkWithCursor<CodingPmacWide> : walkWithCursor<CodingPmac>;
    if (reader == readP16m1) return walkWithCursor<CodingP16m1>;
    if (reader == readP8va) return walkWithCursor<CodingP8va>;
    return nullptr;
}

// The end of decoding: the buffers that only the decoding needs go back at once. The
// code-map rows go first to last: each then joins the free block of the rows before
// it, and the heap is handed back to the system once at the end, where freeing from
// the last row up would shrink it again and again.
void releaseDecodeBuffers(PicImage& picture) {
    picture.cache.reset();
    if (picture.codeMap) {
        int rows = picture.lines < picture.height ? picture.lines : picture.height;
        for (int y = 0; y < rows; ++y) picture.codeMap[y].reset();
    }
    picture.codeMap.reset();
    picture.lineBuf[1].reset();
    picture.lineBuf[0].reset();
}

}  // namespace

void setCode(PicImage& picture, int x, int y, int code) {
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.lines) return;
    uint8_t& cell = picture.codeMap[y][x / 2];
    if (x & 1) cell = static_cast<uint8_t>((cell & 0xF0) | (code & 0x0F));
    else cell = static_cast<uint8_t>((cell & 0x0F) | (code & 0x0F) << 4);
}

int getCode(const PicImage& picture, int x, int y) {
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.lines) return 0;
    uint8_t cell = picture.codeMap[y][x / 2];
    return (x & 1) ? cell & 0x0F : cell >> 4;
}

// Each step goes one line down and marks the new point with the code that points
// back at the previous one. A step may leave the line (x below 0 or at the width or
// beyond) only in a damaged file: such a point gets no mark, but the chain goes on
// being read, and may come back into the line. Points below the last decoded line
// are not stored either. The position is kept wider than 16 bits so that no chain,
// however long, can wrap it round into the picture again.
void readChain(PicImage& picture, int x, int y) { readChainFrom(picture, x, y, 0); }

void readChainFrom(PicImage& picture, long cx, long cy, long count) {
    for (;;) {
        ++cy;
        int code;
        if (getBit(picture) == 1) {
            if (getBit(picture) == 1) {
                cx += 1;
                code = 3;
            } else {
                code = 4;
            }
        } else if (getBit(picture) == 1) {
            cx -= 1;
            code = 5;
        } else if (getBit(picture) == 1) {
            if (getBit(picture) == 1) {
                cx += 2;
                code = 2;
            } else {
                cx -= 2;
                code = 6;
            }
        } else {
            if (traceLevel == 2) say(msg::chainEndTrace, static_cast<int>(count));
            return;
        }
        if (cy < picture.lines && cx >= 0 && cx < picture.width) {
            setCode(picture, static_cast<int>(cx), static_cast<int>(cy), code);
        }
        if (traceLevel == 2) say(msg::chainStepTrace, static_cast<int>(cx), static_cast<int>(cy));
        ++count;
    }
}

PixelWord* splitPairs(PicImage& picture, const PixelWord* line) {
    PixelWord* out = picture.splitLine.get();
    for (int i = 0; i < picture.width; ++i) {
        uint16_t code = static_cast<uint16_t>(line[i]);
        out[2 * i] = palettePixel(picture, static_cast<uint8_t>(code), 8);
        out[2 * i + 1] = palettePixel(picture, static_cast<uint8_t>(code >> 8), 8);
    }
    return out;
}

int prepareDecoding(PicImage& picture) {
    // A line of pixel words counts 4 bytes a pixel and a row reference 4 bytes, so a
    // line of more than 16383 pixels or a picture of more than 16383 lines does not
    // fit a block and fails here.
    picture.lineBuf[0] = callocOrWarn<PixelWord>(static_cast<uint16_t>(picture.width), 4);
    picture.lineBuf[1] = callocOrWarn<PixelWord>(static_cast<uint16_t>(picture.width), 4);
    initColourCache(picture);
    chooseReader(picture);
    picture.codeMap = callocOrWarn<std::unique_ptr<uint8_t[]>>(static_cast<uint16_t>(picture.height), 4);
    // The two-pixels-per-code mode cannot be split without its line, so it is not
    // decoded at all rather than decoded into nowhere.
    bool splitMissing = picture.machine == 1 && picture.mode == 2 && !picture.splitLine;
    if (!picture.lineBuf[0] || !picture.lineBuf[1] || !picture.codeMap || splitMissing) {
        say("%s", msg::decodeNoMemory);
        return 1;
    }
    return 0;
}

int decodePicture(PicImage& picture, void* writerContext, LineOperation writeLine) {
    if (!picture.codeMap && prepareDecoding(picture) != 0) return 1;
    // A picture without pixels has no line to hand on.
    if (picture.width <= 0 || picture.lines <= 0) {
        releaseDecodeBuffers(picture);
        return 0;
    }

    // The code map, row by row, so that a shortage still leaves the top of the
    // picture to convert.
    const int16_t width = picture.width;
    const std::size_t rowBytes = static_cast<std::size_t>((width + 1) / 2);
    for (int16_t y = 0; y < picture.lines; ++y) {
        std::unique_ptr<uint8_t[]> row = allocateRow(picture, rowBytes, y);
        if (!row) {
            if (y == 0) {
                say("%s", msg::decodeNoMemory);
                return 1;
            }
            say(msg::partialDecode, static_cast<int>(y));
            picture.lines = y;
            break;
        }
        picture.codeMap[y] = std::move(row);
    }

    WalkState walk;
    uint32_t first = getLength(picture);
    if (first != 1) {
        if (traceLevel == 2) say(msg::lengthTrace, asLong(first));
        say(msg::firstLength, static_cast<int>(static_cast<int16_t>(first)));
        walk.remaining = first - 1;
        walk.colour = 0;
        walk.atChangePoint = false;
    }

    // Without the detailed trace the walk keeps the bit reader in locals.
    Walk fastWalk = decoderFastPaths && traceLevel != 2 ? walkFor(picture) : nullptr;
    if (fastWalk != nullptr) {
        fastWalk(picture, walk, writerContext, writeLine);
        releaseDecodeBuffers(picture);
        return 0;
    }

    int16_t& x = walk.x;
    int16_t& y = walk.y;
    for (;;) {
        if (walk.atChangePoint) {
            walk.colour = picture.readColour(picture);
            if (getBit(picture) == 1) readChain(picture, x, y);
            walk.remaining = getLength(picture);
            if (traceLevel == 2) {
                say(msg::changePointTrace, static_cast<unsigned long>(walk.colour), asLong(walk.remaining));
            }
        }
        if (decoderFastPaths) {
            // The run up to the next change point or the end of the line at once.
            int end = runEnd(x, walk.remaining, width);
            walk.colour = decodeRun<true>(runRowsOf(picture, y), y, x, end, walk.colour);
            walk.remaining -= static_cast<uint32_t>(end - x);
            x = static_cast<int16_t>(end);
            if (x == width) {
                emitLine(picture, y, writerContext, writeLine);
                x = 0;
                ++y;
                if (y >= picture.lines) break;
            }
            walk.atChangePoint = walk.remaining == 0;
            continue;
        }
        // A chain mark takes the colour of its source pixel in the line above, even at
        // a change point whose colour was just read. A source outside the line comes
        // only from a damaged file and is ignored: the current colour stays.
        int k = getCode(picture, x, y);
        if (k != 0) {
            int source = x + k - 4;
            if (source >= 0 && source < width) {
                walk.colour = picture.lineBuf[(y - 1) & 1][source];
                if (traceLevel == 2) {
                    say(msg::chainedPixelTrace, static_cast<unsigned long>(walk.colour), source, static_cast<int>(y));
                }
            }
        }
        picture.lineBuf[y & 1][x] = walk.colour;
        ++x;
        if (x == width) {
            emitLine(picture, y, writerContext, writeLine);
            x = 0;
            ++y;
            if (y >= picture.lines) break;
        }
        --walk.remaining;
        walk.atChangePoint = walk.remaining == 0;
    }

    releaseDecodeBuffers(picture);
    return 0;
}
