// The reading of change points with the bit window held in local variables: the
// colour, the chain (marked in the code map) and the length to the next change point,
// one reader made for each colour coding so that the coding and the cache are worked
// inline. Only the decoder's walk without traces uses it.
//
// The plain operations (readColour, getBit, readChain, getLength) read the same
// fields through the picture record. Whenever the local window runs short of the bits
// a field needs and cannot be topped up from bytes already in the buffer, it is
// written back and that field is read by the plain operation, which refills the buffer
// and handles the end of the file at exactly the bit that needs it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "pic/bit_reader.h"
#include "pic/colour_readers.h"
#include "pic/pic_image.h"
#include "pic/chains.h"

// A colour coding: how many bits a new colour takes, whether it goes through the
// cache, and the colour a code gives.
struct CodingP4 {
    static constexpr int bits = 4;
    static constexpr bool cached = false;
    static PixelWord colour(const PicImage& picture, uint32_t code) { return palettePixel(picture, static_cast<uint8_t>(code), 4); }
};
struct CodingP8 {
    static constexpr int bits = 8;
    static constexpr bool cached = false;
    static PixelWord colour(const PicImage& picture, uint32_t code) { return palettePixel(picture, static_cast<uint8_t>(code), 8); }
};
template <int Bits, PixelWord (*Colour)(uint32_t)>
struct CachedCoding {
    static constexpr int bits = Bits;
    static constexpr bool cached = true;
    static PixelWord colour(const PicImage&, uint32_t code) { return Colour(code); }
};
// Macintosh at 16 bits: the leading bit that carries nothing is read with the fields
// and dropped.
constexpr PixelWord colourPmacWide(uint32_t code) { return colourPmac(code & 0x7FFF); }

using CodingP12 = CachedCoding<12, colourP12>;
using CodingP15 = CachedCoding<15, colourP15>;
using CodingP16 = CachedCoding<16, colourP16>;
using CodingP24 = CachedCoding<24, colourP24>;
using CodingPmac = CachedCoding<15, colourPmac>;
using CodingPmacWide = CachedCoding<16, colourPmacWide>;
using CodingP16m1 = CachedCoding<16, colourP16m1>;
using CodingP8va = CachedCoding<16, colourP8va>;

// A chain step by the next four bits: the bits it takes, the move of x and the code it
// leaves in the map; code 0 is the end of the chain.
struct ChainStep {
    int8_t bits;
    int8_t move;
    int8_t code;
};

inline constexpr ChainStep kChainSteps[16] = {
    {3, 0, 0},  {3, 0, 0},                           // 000x  end of chain
    {4, -2, 6},                                      // 0010
    {4, 2, 2},                                       // 0011
    {2, -1, 5}, {2, -1, 5}, {2, -1, 5}, {2, -1, 5},  // 01xx
    {2, 0, 4},  {2, 0, 4},  {2, 0, 4},  {2, 0, 4},   // 10xx
    {2, 1, 3},  {2, 1, 3},  {2, 1, 3},  {2, 1, 3},   // 11xx
};

// The bit window and the buffer position in locals. A top-up ORs in the next eight
// bytes of the buffer but takes only the whole bytes that fit, so the bits below the
// count are the start of the byte not yet taken; the next top-up ORs in the same bits
// again. They are cleared when the window goes back to the record, which keeps zeros
// below its count.
struct BitCursor {
    uint64_t bits = 0;
    int count = 0;
    int pos = 0;
    int topUpLimit = 0;  // the last pos with eight bytes after it; below 0 when none may be
                         // taken, also while bits are left in bitByte (only the record
                         // can take those in)
    const uint8_t* buffer = nullptr;

    explicit BitCursor(const PicImage& picture) { load(picture); }
    void load(const PicImage& picture) {
        bits = picture.in.bitWindow;
        count = picture.in.windowBits;
        pos = picture.in.bufPos;
        topUpLimit = picture.in.bitMask != 0 ? -1 : picture.in.bufCount - 8;
        buffer = picture.in.buffer.get();
    }
    void store(PicImage& picture) const {
        picture.in.bitWindow = bits & ~(~uint64_t{0} >> count);
        picture.in.windowBits = static_cast<int16_t>(count);
        picture.in.bufPos = static_cast<uint16_t>(pos);
    }
    // Makes sure of n bits, 1 to 56, from bytes already in the buffer: false when they
    // are not there.
    bool want(PicImage& picture, int n) {
        if (count >= n) return true;
        if (pos <= topUpLimit) {
            uint64_t next;
            std::memcpy(&next, buffer + pos, sizeof next);
            if constexpr (std::endian::native == std::endian::little) next = __builtin_bswap64(next);
            bits |= next >> count;
            pos += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        store(picture);
        fillBitWindow(picture.in);
        load(picture);
        return count >= n;
    }
    // Takes n bits, 1 to 32, that are there.
    uint32_t take(int n) {
        uint32_t value = static_cast<uint32_t>(bits >> (64 - n));
        bits <<= n;
        count -= n;
        return value;
    }
};

// The chain from the change point (x, y), as readChain reads it. Points off the line
// or below the last decoded line get no mark; the position is kept wide, as there.
inline void readChainFromCursor(PicImage& picture, BitCursor& in, int x, int y) {
    long cx = x;
    long cy = y;
    const long lines = picture.lines;
    const long width = picture.width;
    std::unique_ptr<uint8_t[]>* rows = picture.decoder.codeMap.get();
    for (;;) {
        if (!in.want(picture, 4)) {
            // Too near the end of the buffer for a whole step: the rest of the chain
            // goes one bit at a time.
            in.store(picture);
            readChainFrom(picture, cx, cy, 0);
            in.load(picture);
            return;
        }
        ChainStep step = kChainSteps[in.bits >> 60];
        in.bits <<= step.bits;
        in.count -= step.bits;
        if (step.code == 0) return;
        ++cy;
        cx += step.move;
        if (cy < lines && static_cast<unsigned long>(cx) < static_cast<unsigned long>(width)) {
            // The left pixel of a byte is its high nibble.
            uint8_t& cell = rows[cy][cx >> 1];
            unsigned shift = (~static_cast<unsigned>(cx) & 1) << 2;
            cell = static_cast<uint8_t>((cell & ~(0x0Fu << shift)) | static_cast<unsigned>(step.code) << shift);
        }
    }
}

// The colour cache as the walk holds it: the slots and the head in locals, which go
// back to the record whenever the plain operations read a change point.
struct CacheCursor {
    ColourCacheSlot* slots;
    int head;

    explicit CacheCursor(const PicImage& picture) : slots(picture.decoder.cache.get()), head(picture.decoder.cacheHead) {}
    void store(PicImage& picture) const { picture.decoder.cacheHead = static_cast<int16_t>(head); }
    void load(const PicImage& picture) { head = picture.decoder.cacheHead; }
};

// One change point at (x, y): colour, chain flag and chain, length.
template <class Coding>
inline void readChangePoint(PicImage& picture, BitCursor& in, CacheCursor& cache, int x, int y, PixelWord& colour,
                            uint32_t& length) {
    // The longest colour and the chain flag.
    constexpr int colourAndFlag = (Coding::cached ? 1 + (Coding::bits > 7 ? Coding::bits : 7) : Coding::bits) + 1;
    if (!in.want(picture, colourAndFlag)) {
        // Near the end of the buffer: the whole change point the plain way.
        in.store(picture);
        cache.store(picture);
        colour = picture.decoder.readColour(picture);
        if (getBit(picture.in) == 1) readChain(picture, x, y);
        length = getLength(picture.in);
        in.load(picture);
        cache.load(picture);
        return;
    }
    if constexpr (Coding::cached) {
        if (in.take(1) == 1) {
            colour = cacheUseAt(cache.slots, cache.head, in.take(7));
        } else {
            colour = Coding::colour(picture, in.take(Coding::bits));
            cacheInsertAt(cache.slots, cache.head, colour);
        }
    } else {
        colour = Coding::colour(picture, in.take(Coding::bits));
    }
    if (in.take(1) == 1) readChainFromCursor(picture, in, x, y);
    // The length code, k one bits, a zero and k+1 value bits, when all of it is in the
    // window: counting ones may run into the bits below the count, but then the code
    // is longer than the count and the window is topped up first, or, near the end of
    // the buffer, the code goes the plain way.
    int b = std::countl_one(in.bits) + 1;
    if (2 * b > in.count) {
        in.want(picture, 32);
        b = std::countl_one(in.bits) + 1;
    }
    if (2 * b <= in.count) {
        in.bits <<= b;
        in.count -= b;
        length = in.take(b) + ((uint32_t{1} << b) - 1);
        return;
    }
    in.store(picture);
    length = getLength(picture.in);
    in.load(picture);
}
