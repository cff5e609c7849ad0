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
// End of file: a read past the end is told to the sink (readPastEnd) and supplies four
// zero bytes (32 zero bits). The reader allows a number of such reads (one by
// default; the program allows none once any file of the run has had one); the read
// past the end after them fails the reader: `failed` is set, only zeros follow, and
// the decoder stops at the next line. Both outcomes live in fillBuffer's caller,
// refillOrOverrun.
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

// Refills buffer from file with one read (a read error is told and the bytes read
// are used).
void fillBuffer(BitReader& in);

// Called when the buffer is used up: refills it, or handles the end of the file.
void refillOrOverrun(BitReader& in);

// The decoder's fast paths (the bit window here, runs of pixels in the decoder) are on
// unless a test turns them off to compare them with the plain one-bit paths.
extern bool decoderFastPaths;

// Tops the window up from the bytes left in the buffer, byte by byte, after taking
// in the bits left in bitByte; nothing when the fast paths are off.
void fillBitWindowSlowly(BitReader& in);

// Tops the window up to at least 56 bits when eight bytes are left in the buffer,
// else takes what the buffer has left.
inline void fillBitWindow(BitReader& in) {
    int filled = in.windowBits;
    if (in.bitMask == 0 && filled <= 55 && in.bufPos + 8 <= in.bufCount && decoderFastPaths) {
        uint64_t bytes;
        std::memcpy(&bytes, in.buffer.get() + in.bufPos, sizeof bytes);
        if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
        // Only the whole bytes that fit are taken, so that zeros stay below them.
        int taken = (63 - filled) >> 3;
        bytes &= ~uint64_t{0} << (64 - 8 * taken);
        in.bitWindow |= bytes >> filled;
        in.bufPos = static_cast<uint16_t>(in.bufPos + taken);
        in.windowBits = static_cast<int16_t>(filled + 8 * taken);
        return;
    }
    fillBitWindowSlowly(in);
}

// Hands the window's bits back: bufPos, bitByte and bitMask as one-bit reading would
// have left them, and an empty window.
void settleBitWindow(BitReader& in);

// Takes n bits, 1 to 63, from the window; the caller has made sure they are there.
inline uint64_t takeWindowBits(BitReader& in, int n) {
    uint64_t value = in.bitWindow >> (64 - n);
    in.bitWindow <<= n;
    in.windowBits = static_cast<int16_t>(in.windowBits - n);
    return value;
}

inline uint8_t getByte(BitReader& in) {
    if (in.windowBits != 0) settleBitWindow(in);
    if (in.bufPos >= in.bufCount) refillOrOverrun(in);
    return in.buffer[in.bufPos++];
}

inline uint16_t getWord(BitReader& in) {
    uint16_t first = getByte(in);
    uint16_t second = getByte(in);
    return static_cast<uint16_t>(first * 256 + second);
}

inline int getBit(BitReader& in) {
    if (in.windowBits > 0) return static_cast<int>(takeWindowBits(in, 1));
    if (in.bitMask == 0) {
        in.bitByte = getByte(in);
        in.bitMask = 0x80;
    }
    int bit = (in.bitByte & in.bitMask) != 0 ? 1 : 0;
    in.bitMask >>= 1;
    return bit;
}

// n bits as a number, most significant first; n of 0 or less reads nothing and gives
// 0; above 32 only the last 32 bits are kept.
inline uint32_t getBits(BitReader& in, int n) {
    if (n >= 1 && n <= 32) {
        if (in.windowBits < n) fillBitWindow(in);
        if (in.windowBits >= n) return static_cast<uint32_t>(takeWindowBits(in, n));
    }
    uint32_t result = 0;
    for (int i = 0; i < n; ++i) result = (result << 1) | static_cast<uint32_t>(getBit(in));
    return result;
}

// The variable-length number code, one bit at a time; at least 1.
uint32_t getLengthSlowly(BitReader& in);

// The variable-length number code; at least 1. From the window when the whole code,
// k leading one bits, the zero and k+1 value bits (2k+2 bits), is in it: bits below
// the window's count are zeros, so counting ones never runs past it.
inline uint32_t getLength(BitReader& in) {
    if (in.windowBits < 32) fillBitWindow(in);
    int b = std::countl_one(in.bitWindow) + 1;
    if (2 * b > in.windowBits) return getLengthSlowly(in);
    in.bitWindow <<= b;
    in.windowBits = static_cast<int16_t>(in.windowBits - b);
    // b is at most 31 here (the window holds at most 63 bits), so 2^b - 1 fits.
    return static_cast<uint32_t>(takeWindowBits(in, b)) + ((uint32_t{1} << b) - 1);
}

