// Input buffer and bit reader of a PIC file.
//
// Bits are handed out most significant first:
//
//   byte   1 0 1 0 0 1 0 1 | 0 0 0 0 1 1 1 1
//   bits   first ------------------------> last
//
// Run lengths use a variable-length code: k one-bits, a zero bit, then k+1 bits v;
// the value is v + 2^(k+1) - 1 (0x -> 1..2, 10xx -> 3..6, 110xxx -> 7..14, ...).
//
// The reader's whole bit state is one number, pos, the next bit counted from the
// start of the buffer. Any 57 bits from pos on come with one unaligned 8-byte load
// (peekBits), so a field or a whole change point takes a load and a few shifts, with
// no test per field. The buffer holds `count` bytes of the file followed by
// kReaderPadding bytes that are always zero, and is refilled (refill) whenever pos
// passes fastEnd, the last position from which kReaderReach bytes can be touched
// without leaving what is known: the file's bytes, or past its end its zeros. So the
// decoder tests pos against fastEnd once per change point and once per chain step,
// and nothing else.
//
// End of file: past its last byte the file reads as zeros, as the reader supplies
// them (four zero bytes per read past the end). Whether and when
// that happened is found afterwards, by position (tellReadsPastEnd): each read past
// the end is told to the sink (readPastEnd) at the first bit taken from its four
// bytes. The reader allows a number of such reads (one by default; the program allows
// none once any file of the run has had one); the read past the end after them fails
// the reader: `failed` is set, only zeros follow, nothing more is told, and the
// decoder stops at the end of the line. The operations below tell them at once; the
// decoder's walk tells them before each event of the detailed trace and at the end of
// each line, which puts every message where reading bit by bit would have put it.
//
// A source that cannot read (an I/O error) is told once (readError) and ends the
// data there. A source that may wait (ByteSource::mayWait) can say that its bytes
// have not come yet: the reader then stops asking it, zeros stand in for the bytes
// (markLimit tells which bits are still the data's), and the decoder, which set a
// mark before the line, goes back to the mark (returnToMark) and decodes the line
// again once the source has more. Every byte from the mark on is kept for that, in
// `kept` as it leaves the buffer and in `replay` once it is to be read again.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "pic/pic_image.h"

// Bytes the decoder may touch from byte pos/8 on after one test against fastEnd: a
// change point's colour and chain flag (26 bits at most) and a run-length code that
// one load holds (56 bits), with the 8 bytes of that load; longer codes and chains
// test again as they go.
inline constexpr uint32_t kReaderReach = 24;
// Zero bytes kept after the file's bytes in the buffer: past the end of the file the
// decoder reads as far as its reach into them, which are the zeros the end supplies.
inline constexpr uint32_t kReaderPadding = kReaderReach;

// Allocates the buffer for refills of `size` bytes, empty: the first operation fills
// it. False when it cannot be had.
bool startReader(BitReader& in, int size);

// Keeps the bytes from pos on, reads the file behind them as far as the buffer goes
// (a read error is told and the bytes read are used), and sets fastEnd again. Once
// the file is at its end only zeros follow, however far pos goes.
void refill(BitReader& in);

// The bits taken from the file so far.
inline uint64_t bitsTaken(const BitReader& in) { return in.consumedBefore * 8 + in.pos; }

// Marks the reading position as the one to go back to, forgetting the bytes before
// it; gives the position (bitsTaken).
uint64_t markReader(BitReader& in);
// Goes back to the mark at the position it gave, to read the bytes after it again
// and the source's new ones after those. False when the bytes cannot be kept.
bool returnToMark(BitReader& in, uint64_t bit);

// Tells the reads past the end of the file that the bits up to pos make, and fails
// the reader at the one after those allowed (see above). Cheap when there are none.
void tellReadsPastEndSlowly(BitReader& in);
inline void tellReadsPastEnd(BitReader& in) {
    if (in.consumedBefore + ((in.pos + 7) >> 3) > in.nextPastEnd) tellReadsPastEndSlowly(in);
}

// Tells an event of the detailed trace at the reading position pos: the reads past
// the end up to there first, as reading bit by bit would have told them.
inline void traceAt(PicImage& picture, uint32_t pos, Event event, long a = 0, long b = 0, long c = 0) {
    picture.in.pos = pos;
    tellReadsPastEnd(picture.in);
    trace(picture, event, a, b, c);
}

// The 64 bits from bit pos on, the first at the top; at least the first 57 of them
// are the buffer's, the rest are zeros. Byte-swapped once on a little-endian machine.
inline uint64_t peekBits(const uint8_t* buffer, uint32_t pos) {
#if defined(__wasm_simd128__)
    // WebAssembly has no byte swap: a 64-bit load into a vector, its bytes reversed
    // by one shuffle, is three instructions where the swap is some twenty.
    const v128_t loaded = wasm_v128_load64_zero(buffer + (pos >> 3));
    const v128_t swapped = wasm_i8x16_swizzle(loaded, wasm_i8x16_make(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15));
    const uint64_t word = static_cast<uint64_t>(wasm_i64x2_extract_lane(swapped, 0));
#else
    uint64_t word;
    std::memcpy(&word, buffer + (pos >> 3), sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
#endif
    return word << (pos & 7);
}

// Makes sure that kReaderReach bytes from pos on may be touched: refills when pos has
// passed fastEnd. The decoder keeps pos in a local and hands it over here.
inline void makeRoom(BitReader& in, uint32_t& pos) {
    if (static_cast<int32_t>(pos) > in.fastEnd) {
        in.pos = pos;
        refill(in);
        pos = in.pos;
    }
}

// A run-length code at the reader's position that one load may not hold whole (more
// than 28 one bits), taken through the operations below.
uint32_t takeLongLength(BitReader& in);

// The run-length code at the top of `bits`, whose first `sure` bits are the file's
// from pos on (room made at pos, see makeRoom); at least 1. The count of leading ones
// gives k+1 at once. When the code is longer than the sure bits (the bits below them
// may be anything, and the count may run into them) it is loaded again from pos,
// and a code that one load cannot hold goes the long way. 2^b - 1 for b of 32 and
// more is 0xFFFFFFFF: the sum wraps in 32 bits as the code's value does.
[[gnu::always_inline]] inline uint32_t takeLength(BitReader& in, uint32_t& pos, uint64_t bits, int sure) {
    // The commonest codes, 0x (1 and 2), by a test: a branch that goes the same way
    // nearly always lets the processor run on to the next change point before the
    // bits are even loaded, where the count would make it wait for them.
    if (sure >= 2 && bits >> 63 == 0) {
        pos += 2;
        return 1 + static_cast<uint32_t>(bits >> 62 & 1);
    }
    int b = std::countl_one(bits) + 1;
    if (2 * b > sure) [[unlikely]] {
        bits = peekBits(in.buffer.get(), pos);
        b = std::countl_one(bits) + 1;
        if (b > 28) {
            in.pos = pos;
            uint32_t value = takeLongLength(in);
            pos = in.pos;
            return value;
        }
    }
    pos += static_cast<uint32_t>(2 * b);
    return static_cast<uint32_t>((bits << b) >> (64 - b)) + ((uint32_t{1} << b) - 1);
}

// n bits as a number, most significant first; n of 0 or less reads nothing and gives
// 0; above 32 only the last 32 bits are kept.
inline uint32_t getBits(BitReader& in, int n) {
    if (n <= 0) return 0;
    uint32_t pos = in.pos;
    while (n > 32) {
        int skipped = n - 32 < 32 ? n - 32 : 32;
        makeRoom(in, pos);
        pos += static_cast<uint32_t>(skipped);
        n -= skipped;
    }
    makeRoom(in, pos);
    uint32_t value = static_cast<uint32_t>(peekBits(in.buffer.get(), pos) >> (64 - n));
    in.pos = pos + static_cast<uint32_t>(n);
    tellReadsPastEnd(in);
    return value;
}

inline int getBit(BitReader& in) { return static_cast<int>(getBits(in, 1)); }
inline uint8_t getByte(BitReader& in) { return static_cast<uint8_t>(getBits(in, 8)); }
inline uint16_t getWord(BitReader& in) { return static_cast<uint16_t>(getBits(in, 16)); }

// The run-length code; at least 1.
inline uint32_t getLength(BitReader& in) {
    uint32_t pos = in.pos;
    makeRoom(in, pos);
    uint32_t value = takeLength(in, pos, 0, 0);
    in.pos = pos;
    tellReadsPastEnd(in);
    return value;
}
