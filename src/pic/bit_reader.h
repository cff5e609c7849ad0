// Input buffer and bit reader of a PIC file.
//
// Bytes come from a large buffer filled by one read at a time; bits are handed out
// most significant first:
//
//   byte   1 0 1 0 0 1 0 1 | 0 0 0 0 1 1 1 1
//   bits   first ------------------------> last
//
// Run lengths use a variable-length code: k one-bits, a zero bit, then k+1 bits v;
// the value is v + 2^(k+1) - 1 (0x -> 1..2, 10xx -> 3..6, 110xxx -> 7..14, ...).
//
// End of file: the first read past the end of any file in the run prints its message
// and supplies four zero bytes (32 zero bits); the second ends the program with
// status 1. Both outcomes live in fillBuffer's caller, refillOrOverrun.
//
// Wide reads: the bit operations keep up to 63 bits in bitWindow, taken from bytes
// that are already in the buffer (and the bits left in bitByte), so that a field or a
// run-length code comes out with a few shifts. The window never triggers a refill:
// when it runs dry and the buffer has no whole field left, bits come one at a time
// through getByte again, so refills, the read-error message and the end-of-file rule
// happen at exactly the bit that needs them. The window's bits are always the ones
// just before buffer[bufPos], so the one-bit state can be rebuilt from it at any time
// (settleBitWindow). Below its windowBits bits the window holds zeros.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "pic/pic_image.h"

// Refills buffer from file with one read (a read error is reported and the bytes
// read are used).
void fillBuffer(PicImage& picture);

// Called when the buffer is used up: refills it, or handles the end of the file.
void refillOrOverrun(PicImage& picture);

// The decoder's fast paths (the bit window here, runs of pixels in the decoder) are on
// unless a test turns them off to compare them with the plain one-bit paths.
extern bool decoderFastPaths;

// Tops the window up from the bytes left in the buffer, byte by byte, after taking
// in the bits left in bitByte; nothing when the fast paths are off.
void fillBitWindowSlowly(PicImage& picture);

// Tops the window up to at least 56 bits when eight bytes are left in the buffer,
// else takes what the buffer has left.
inline void fillBitWindow(PicImage& picture) {
    int filled = picture.windowBits;
    if (picture.bitMask == 0 && filled <= 55 && picture.bufPos + 8 <= picture.bufCount && decoderFastPaths) {
        uint64_t bytes;
        std::memcpy(&bytes, picture.buffer.get() + picture.bufPos, sizeof bytes);
        if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
        // Only the whole bytes that fit are taken, so that zeros stay below them.
        int taken = (63 - filled) >> 3;
        bytes &= ~uint64_t{0} << (64 - 8 * taken);
        picture.bitWindow |= bytes >> filled;
        picture.bufPos = static_cast<uint16_t>(picture.bufPos + taken);
        picture.windowBits = static_cast<int16_t>(filled + 8 * taken);
        return;
    }
    fillBitWindowSlowly(picture);
}

// Hands the window's bits back: bufPos, bitByte and bitMask as one-bit reading would
// have left them, and an empty window.
void settleBitWindow(PicImage& picture);

// Takes n bits, 1 to 63, from the window; the caller has made sure they are there.
inline uint64_t takeWindowBits(PicImage& picture, int n) {
    uint64_t value = picture.bitWindow >> (64 - n);
    picture.bitWindow <<= n;
    picture.windowBits = static_cast<int16_t>(picture.windowBits - n);
    return value;
}

inline uint8_t getByte(PicImage& picture) {
    if (picture.windowBits != 0) settleBitWindow(picture);
    if (picture.bufPos >= picture.bufCount) refillOrOverrun(picture);
    return picture.buffer[picture.bufPos++];
}

inline uint16_t getWord(PicImage& picture) {
    uint16_t first = getByte(picture);
    uint16_t second = getByte(picture);
    return static_cast<uint16_t>(first * 256 + second);
}

inline int getBit(PicImage& picture) {
    if (picture.windowBits > 0) return static_cast<int>(takeWindowBits(picture, 1));
    if (picture.bitMask == 0) {
        picture.bitByte = getByte(picture);
        picture.bitMask = 0x80;
    }
    int bit = (picture.bitByte & picture.bitMask) != 0 ? 1 : 0;
    picture.bitMask >>= 1;
    return bit;
}

// n bits as a number, most significant first; n of 0 or less reads nothing and gives
// 0; above 32 only the last 32 bits are kept.
inline uint32_t getBits(PicImage& picture, int n) {
    if (n >= 1 && n <= 32) {
        if (picture.windowBits < n) fillBitWindow(picture);
        if (picture.windowBits >= n) return static_cast<uint32_t>(takeWindowBits(picture, n));
    }
    uint32_t result = 0;
    for (int i = 0; i < n; ++i) result = (result << 1) | static_cast<uint32_t>(getBit(picture));
    return result;
}

// The variable-length number code, one bit at a time; at least 1.
uint32_t getLengthSlowly(PicImage& picture);

// The variable-length number code; at least 1. From the window when the whole code,
// k leading one bits, the zero and k+1 value bits (2k+2 bits), is in it: bits below
// the window's count are zeros, so counting ones never runs past it.
inline uint32_t getLength(PicImage& picture) {
    if (picture.windowBits < 32) fillBitWindow(picture);
    int b = std::countl_one(picture.bitWindow) + 1;
    if (2 * b > picture.windowBits) return getLengthSlowly(picture);
    picture.bitWindow <<= b;
    picture.windowBits = static_cast<int16_t>(picture.windowBits - b);
    // b is at most 31 here (the window holds at most 63 bits), so 2^b - 1 fits.
    return static_cast<uint32_t>(takeWindowBits(picture, b)) + ((uint32_t{1} << b) - 1);
}

// The process-wide overrun flag: set at the first read past the end of any file.
bool overrunHappened();
// Tests and fuzz harnesses start each run with a clear flag.
void resetOverrun();
