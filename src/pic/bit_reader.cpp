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

}  // namespace

bool decoderFastPaths = true;

void fillBitWindowSlowly(PicImage& picture) {
    if (!decoderFastPaths) return;
    // The bits left in bitByte come first; from then on bitMask stays 0 while the
    // window holds bits.
    if (picture.bitMask != 0) {
        int left = std::countr_zero(picture.bitMask) + 1;
        uint64_t bits = picture.bitByte & ((1u << left) - 1);
        picture.bitWindow |= bits << (64 - left - picture.windowBits);
        picture.windowBits = static_cast<int16_t>(picture.windowBits + left);
        picture.bitMask = 0;
        fillBitWindow(picture);
        return;
    }
    int filled = picture.windowBits;
    while (filled <= 55 && picture.bufPos < picture.bufCount) {
        picture.bitWindow |= static_cast<uint64_t>(picture.buffer[picture.bufPos++]) << (56 - filled);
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
    picture.ranPastEnd = true;
    if (overrunFlag) exitProgram(1);
    overrunFlag = true;
}

uint32_t getLengthSlowly(PicImage& picture) {
    int b = 1;
    while (getBit(picture) == 1) ++b;
    uint32_t value = getBits(picture, b);
    // 2^b - 1 in 32 bits: from b = 32 on, 2^b is 0 modulo 2^32.
    uint32_t base = b >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << b) - 1;
    return value + base;
}

bool overrunHappened() { return overrunFlag; }

void resetOverrun() { overrunFlag = false; }
