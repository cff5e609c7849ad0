// Colour readers and the 128-slot colour cache.
//
// A colour at a change point is, by depth and machine:
//
//   4 / 8 bits           | index 4 / 8 |                palette entry, index in byte 3
//   cached codings       | 1 | slot 7 |                 the colour of a cache slot
//                        | 0 | new colour fields |      stored in the cache
//
// The new colour fields, most significant bit first:
//
//   12 bits              | G 4 | R 4 | B 4 |            x17
//   15 bits              | G 5 | R 5 | B 5 |            x8
//   16 bits              | G 5 | R 5 | B 5 | I |        x8, I adds 4 to all
//   24 bits              | G 8 | R 8 | B 8 |
//   machine 3, 15 / 16   | (one unused bit at 16) R 5 | G 5 | B 5 |   x8
//   machine 1, 16 bits   | G 6 | R 5 | B 5 |            G x4; R, B x8, 4 added unless 0
//   machine 1, mode 2    | 16-bit code |                two palette indices, low first
//
// The slots form one circular list linked both ways; prev from the head walks from
// the most recent colour to the least recent, so next of the head is the slot a new
// colour overwrites. A slot number in the file names a slot, not a place in that
// order, so new colours must go exactly where the list says.
#pragma once

#include <cstdint>

#include "pic/bit_reader.h"
#include "pic/pic_image.h"

// Allocates the 128 slots and links them: next of slot i is i+1, prev i-1, circular;
// the head is slot 0, so the first new colours go into slots 1, 2, 3, ..., 127, 0.
// False (after the noMemory event) when they cannot be had.
bool initColourCache(PicImage& picture);

// Stores a new colour in the least recently used slot, which becomes the head. The
// forms on a slot array and a head of the caller's own serve the decoder, which keeps
// the head in a register while it reads change points.
inline void cacheInsertAt(ColourCacheSlot* cache, int& head, PixelWord colour) {
    head = cache[head].next;
    cache[head].colour = colour;
}

// Gives a slot's colour and makes the slot the most recent. The slot numbers come
// from the file as 7-bit fields and the links only ever hold slot numbers, so every
// index stays within the 128 slots.
[[gnu::always_inline]] inline PixelWord cacheUseAt(ColourCacheSlot* cache, int& head, unsigned slot) {
    unsigned i = slot % kCacheSlots;
    if (i != static_cast<unsigned>(head)) {
        unsigned h = static_cast<unsigned>(head);
        uint16_t before = cache[i].prev, after = cache[i].next;
        cache[after].prev = before;
        cache[before].next = after;
        // Read only now: the head may have been i's neighbour, just relinked.
        uint16_t headNext = cache[h].next;
        cache[headNext].prev = static_cast<uint16_t>(i);
        cache[i].next = headNext;
        cache[h].next = static_cast<uint16_t>(i);
        cache[i].prev = static_cast<uint16_t>(h);
        head = static_cast<int>(i);
    }
    return cache[i].colour;
}

inline void cacheInsert(PicImage& picture, PixelWord colour) {
    int head = picture.decoder.cacheHead;
    cacheInsertAt(picture.decoder.cache.get(), head, colour);
    picture.decoder.cacheHead = static_cast<int16_t>(head);
}

inline PixelWord cacheUse(PicImage& picture, uint16_t slot) {
    int head = picture.decoder.cacheHead;
    PixelWord colour = cacheUseAt(picture.decoder.cache.get(), head, slot);
    picture.decoder.cacheHead = static_cast<int16_t>(head);
    return colour;
}

// The codings of a new colour as pixel words, from the fields read together as one
// number, the first field in its top bits. The components come green, red, blue in
// the file (Macintosh pictures excepted) and go red, green, blue into the pixel word.
constexpr uint8_t component5(uint32_t value) { return static_cast<uint8_t>(value << 3); }

// 12 bits: four each, times 17.
constexpr PixelWord colourP12(uint32_t code) {
    uint32_t green = code >> 8 & 0x0F, red = code >> 4 & 0x0F, blue = code & 0x0F;
    return makePixel(static_cast<uint8_t>(red * 17), static_cast<uint8_t>(green * 17), static_cast<uint8_t>(blue * 17));
}

// 15 bits: five each, times 8.
constexpr PixelWord colourP15(uint32_t code) {
    return makePixel(component5(code >> 5 & 0x1F), component5(code >> 10 & 0x1F), component5(code & 0x1F));
}

// 16 bits: five each and an intensity bit that adds 4 to all three.
constexpr PixelWord colourP16(uint32_t code) {
    uint8_t intensity = (code & 1) != 0 ? 4 : 0;
    return makePixel(component5(code >> 6 & 0x1F) | intensity, component5(code >> 11 & 0x1F) | intensity,
                     component5(code >> 1 & 0x1F) | intensity);
}

// 24 bits: eight each. Red and green sit side by side in the code as they do in the
// pixel word, so they move down together.
constexpr PixelWord colourP24(uint32_t code) { return (code >> 8 & 0xFFFF) | (code & 0xFF) << 16; }

// Macintosh: red, green, blue, five bits each, in the low 15 bits of the code.
constexpr PixelWord colourPmac(uint32_t code) {
    return makePixel(component5(code >> 10 & 0x1F), component5(code >> 5 & 0x1F), component5(code & 0x1F));
}

// Machine 1 at 16 bits: six bits of green; red and blue get 4 added unless they are 0.
constexpr PixelWord colourP16m1(uint32_t code) {
    auto lifted = [](uint32_t c) { return static_cast<uint8_t>(component5(c) | (c != 0 ? 4 : 0)); };
    return makePixel(lifted(code >> 5 & 0x1F), static_cast<uint8_t>((code >> 10 & 0x3F) << 2), lifted(code & 0x1F));
}

// Machine 1, mode 2: two palette indices in one 16-bit code, split into two pixels
// when the line is emitted.
constexpr PixelWord colourP8va(uint32_t code) { return code & 0xFFFF; }

// The bits of red, green and blue that the picture's colour coding carries, the
// rest of each component byte following from them (the codings above): 4 each at
// 12 bits, 5 at 15 bits and on machine 3, 6 at 16 bits where the intensity bit
// adds one to all three, 5, 6, 5 on machine 1. Palette pictures and 24-bit ones
// carry all 8.
struct ColourBits {
    uint8_t red = 8, green = 8, blue = 8;
};
ColourBits colourBitsOf(const PicImage& picture);

// The colour reader of the picture's depth and machine (the open has already made
// the depth of two pixels a code 8). The open decides it; tellReaderChoice tells,
// when the decoding is prepared, what is wrong with it: depth32 or badDepth for a
// depth without a reader (false), or unknownType for a machine the decoder does not
// know (it is then read by its depth alone).
ReaderChoice chooseReader(const PicImage& picture);
bool tellReaderChoice(const PicImage& picture);

// A palette pixel: red, green and blue of the palette entry and the index in the top
// byte. A picture that carries no palette (machines 1 to 14 at 8 bits or less) gets
// a grey ramp instead: at 4 bits each component is the index times 17, at 8 bits the
// index itself. A palette always has 2^depth entries, so a 4-bit index read from a
// 4-bit picture and an 8-bit index from an 8-bit one always fit it.
PixelWord palettePixel(const PicImage& picture, uint8_t index, int bits);

// A colour coding: how many bits a new colour takes, whether it goes through the
// cache, the colour a code gives and the trace event of a new colour.
template <int Bits, Event Traced>
struct PaletteCoding {
    static constexpr int bits = Bits;
    static constexpr bool cached = false;
    static constexpr Event traced = Traced;
    static PixelWord colour(const PicImage& picture, uint32_t code) {
        return palettePixel(picture, static_cast<uint8_t>(code), Bits);
    }
};
template <int Bits, PixelWord (*Colour)(uint32_t), Event Traced>
struct CachedCoding {
    static constexpr int bits = Bits;
    static constexpr bool cached = true;
    static constexpr Event traced = Traced;
    static PixelWord colour(const PicImage&, uint32_t code) { return Colour(code); }
};
// Macintosh at 16 bits: the leading bit that carries nothing is read with the fields
// and dropped.
constexpr PixelWord colourPmacWide(uint32_t code) { return colourPmac(code & 0x7FFF); }

using CodingP4 = PaletteCoding<4, Event::p4Trace>;
using CodingP8 = PaletteCoding<8, Event::p8Trace>;
using CodingP12 = CachedCoding<12, colourP12, Event::p12Trace>;
using CodingP15 = CachedCoding<15, colourP15, Event::p15Trace>;
using CodingP16 = CachedCoding<16, colourP16, Event::p16Trace>;
using CodingP24 = CachedCoding<24, colourP24, Event::p24Trace>;
using CodingPmac = CachedCoding<15, colourPmac, Event::pmacTrace>;
using CodingPmacWide = CachedCoding<16, colourPmacWide, Event::pmacTrace>;
using CodingP16m1 = CachedCoding<16, colourP16m1, Event::p16Trace>;
using CodingP8va = CachedCoding<16, colourP8va, Event::p8vaTrace>;

// The colour at the top of `bits`, loaded at pos (bit_reader.h), through the slots
// and the head the caller holds: the cache flag, a slot number or a new colour's
// fields all come from the one load. pos and bits move past the colour; Traced tells
// it to the detailed trace.
template <class Coding, bool Traced>
inline PixelWord takeColour(PicImage& picture, uint64_t& bits, uint32_t& pos, ColourCacheSlot* cache, int& head) {
    PixelWord colour;
    Event event = Coding::traced;
    if constexpr (!Coding::cached) {
        colour = Coding::colour(picture, static_cast<uint32_t>(bits >> (64 - Coding::bits)));
        pos += Coding::bits;
        bits <<= Coding::bits;
    } else if (bits >> 63 != 0) {
        colour = cacheUseAt(cache, head, static_cast<unsigned>(bits >> 56) & 0x7F);
        pos += 8;
        bits <<= 8;
        event = Event::cacheHitTrace;
    } else {
        colour = Coding::colour(picture, static_cast<uint32_t>((bits << 1) >> (64 - Coding::bits)));
        pos += 1 + Coding::bits;
        bits <<= 1 + Coding::bits;
        cacheInsertAt(cache, head, colour);
    }
    if constexpr (Traced) traceAt(picture, pos, event, static_cast<long>(colour));
    return colour;
}

// The most bits a colour of the coding takes.
template <class Coding>
inline constexpr int kColourBits = Coding::cached ? 1 + (Coding::bits > 7 ? Coding::bits : 7) : Coding::bits;

// The colour readers, one per coding: the colour at the reader's position through the
// picture's cache, told to the trace.
PixelWord readP4(PicImage& picture);
PixelWord readP8(PicImage& picture);
PixelWord readP12(PicImage& picture);
PixelWord readP15(PicImage& picture);
PixelWord readP16(PicImage& picture);
PixelWord readP24(PicImage& picture);
PixelWord readPmac(PicImage& picture);
PixelWord readP16m1(PicImage& picture);
PixelWord readP8va(PicImage& picture);
