// The input buffer of a PIC file and the parts of the bit reader that are not inline:
// the refill with its end-of-file rule, the run-length code and the overrun flag
// that the whole run of the program shares.
#include "pic/bit_reader.h"

#include <bit>
#include <cstring>

#include "driver/messages.h"
#include "platform/console.h"

namespace {

// Set at the first read past the end of any file; it stays set for the rest of the
// run, so that a second overrun, in the same file or a later one, ends the program.
bool overrunFlag = false;

// Takes n bits, 1 to 63, from the window; the caller has made sure they are there.
inline uint64_t takeWindowBits(PicImage& picture, int n) {
    uint64_t value = picture.bitWindow >> (64 - n);
    picture.bitWindow <<= n;
    picture.windowBits = static_cast<int16_t>(picture.windowBits - n);
    return value;
}

// The run-length code from the window when all of it is there: k leading one bits,
// the zero and k+1 value bits, 2k+2 bits in all. Bits below the window's count are
// either zero or the stream's own next bits, so counting ones into them does no harm:
// such a code is simply not taken here.
inline bool lengthFromWindow(PicImage& picture, uint32_t& length) {
    int ones = std::countl_one(picture.bitWindow);
    int b = ones + 1;
    if (2 * b > picture.windowBits) return false;
    picture.bitWindow <<= b;
    picture.windowBits = static_cast<int16_t>(picture.windowBits - b);
    // b is at most 31 here (the window holds at most 63 bits), so 2^b - 1 fits.
    length = static_cast<uint32_t>(takeWindowBits(picture, b)) + ((uint32_t{1} << b) - 1);
    return true;
}

}  // namespace

bool decoderFastPaths = true;

void fillBitWindow(PicImage& picture) {
    if (!decoderFastPaths) return;
    // Below the bits still to hand out the window may hold leftovers of earlier
    // fills; they are cleared so that new bits can be ORed in.
    int kept = picture.windowBits;
    picture.bitWindow = kept == 0 ? 0 : picture.bitWindow & (~uint64_t{0} << (64 - kept));
    // The bits left in bitByte come first; from then on bitMask stays 0 while the
    // window holds bits.
    if (picture.bitMask != 0) {
        int left = std::countr_zero(picture.bitMask) + 1;
        uint64_t bits = picture.bitByte & ((1u << left) - 1);
        picture.bitWindow |= bits << (64 - left - picture.windowBits);
        picture.windowBits = static_cast<int16_t>(picture.windowBits + left);
        picture.bitMask = 0;
    }
    const uint8_t* buffer = picture.buffer.get();
    int filled = picture.windowBits;
    if (picture.bufPos + 8 <= picture.bufCount) {
        // Eight bytes at once, of which the whole ones that fit are counted (a byte
        // that fits only in part is counted at a later fill).
        uint64_t bytes = 0;
        for (int i = 0; i < 8; ++i) bytes = bytes << 8 | buffer[picture.bufPos + i];
        picture.bitWindow |= bytes >> filled;
        int taken = (63 - filled) >> 3;
        picture.bufPos = static_cast<uint16_t>(picture.bufPos + taken);
        picture.windowBits = static_cast<int16_t>(filled + 8 * taken);
        return;
    }
    while (filled <= 55 && picture.bufPos < picture.bufCount) {
        picture.bitWindow |= static_cast<uint64_t>(buffer[picture.bufPos++]) << (56 - filled);
        filled += 8;
    }
    picture.windowBits = static_cast<int16_t>(filled);
}

void settleBitWindow(PicImage& picture) {
    int bits = picture.windowBits;
    picture.bufPos = static_cast<uint16_t>(picture.bufPos - bits / 8);
    if (bits % 8 != 0) {
        picture.bitByte = picture.buffer[picture.bufPos - 1];
        picture.bitMask = static_cast<uint8_t>(1u << (bits % 8 - 1));
    }
    picture.bitWindow = 0;
    picture.windowBits = 0;
}

void fillBuffer(PicImage& picture) {
    std::size_t wanted = picture.bufSize > 0 ? static_cast<std::size_t>(picture.bufSize) : 0;
    std::size_t got = 0;
    if (picture.file && picture.buffer && wanted > 0) got = dosRead(picture.buffer.get(), 1, wanted, *picture.file);
    picture.bufCount = static_cast<uint16_t>(got);
    if (picture.file && dosError(*picture.file)) say("%s", msg::readError);
    picture.bufPos = 0;
}

// The one place where the end of the file is handled. The buffer is refilled; when
// the file has nothing more, there are two outcomes. The first overrun of the run
// prints its message and hands out four zero bytes (32 zero bits), which is enough
// for most damaged pictures to run to their last line. Any later overrun prints the
// same message and ends the program with status 1, so a reader that keeps asking for
// bytes past the end can never loop for ever.
void refillOrOverrun(PicImage& picture) {
    fillBuffer(picture);
    if (picture.bufCount != 0) return;
    say("%s", msg::readPastEnd);
    std::memset(picture.buffer.get(), 0, 4);
    picture.bufCount = 4;
    if (overrunFlag) exitProgram(1);
    overrunFlag = true;
}

uint32_t getLength(PicImage& picture) {
    uint32_t length;
    if (lengthFromWindow(picture, length)) return length;
    fillBitWindow(picture);
    if (lengthFromWindow(picture, length)) return length;
    int b = 1;
    while (getBit(picture) == 1) ++b;
    uint32_t value = getBits(picture, b);
    // 2^b - 1 in 32 bits: from b = 32 on, 2^b is 0 modulo 2^32.
    uint32_t base = b >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << b) - 1;
    return value + base;
}

bool overrunHappened() { return overrunFlag; }

void resetOverrun() { overrunFlag = false; }
