// The input buffer of a PIC file and the parts of the bit reader that are not inline:
// the refill with its end-of-file rule and the run-length code.
#include "pic/bit_reader.h"

#include <bit>
#include <cstring>

bool decoderFastPaths = true;

void fillBitWindowSlowly(BitReader& in) {
    if (!decoderFastPaths) return;
    // The bits left in bitByte come first; from then on bitMask stays 0 while the
    // window holds bits.
    if (in.bitMask != 0) {
        int left = std::countr_zero(in.bitMask) + 1;
        uint64_t bits = in.bitByte & ((1u << left) - 1);
        in.bitWindow |= bits << (64 - left - in.windowBits);
        in.windowBits = static_cast<int16_t>(in.windowBits + left);
        in.bitMask = 0;
        fillBitWindow(in);
        return;
    }
    int filled = in.windowBits;
    while (filled <= 55 && in.bufPos < in.bufCount) {
        in.bitWindow |= static_cast<uint64_t>(in.buffer[in.bufPos++]) << (56 - filled);
        filled += 8;
    }
    in.windowBits = static_cast<int16_t>(filled);
}

void settleBitWindow(BitReader& in) {
    int bits = in.windowBits;
    in.bufPos = static_cast<uint16_t>(in.bufPos - bits / 8);
    if (bits % 8 != 0) {
        in.bitByte = in.buffer[in.bufPos - 1];
        in.bitMask = static_cast<uint8_t>(1u << (bits % 8 - 1));
    }
    in.bitWindow = 0;
    in.windowBits = 0;
}

void fillBuffer(BitReader& in) {
    std::size_t wanted = in.bufSize > 0 ? static_cast<std::size_t>(in.bufSize) : 0;
    std::size_t got = 0;
    if (in.file && in.buffer && wanted > 0) got = dosRead(in.buffer.get(), 1, wanted, *in.file);
    in.bufCount = static_cast<uint16_t>(got);
    if (in.file && dosError(*in.file)) report(in.events, Event::readError);
    in.bufPos = 0;
}

// The one place where the end of the file is handled. The buffer is refilled; when
// the file has nothing more, four zero bytes (32 zero bits) are handed out, and
// there are two outcomes. An allowed overrun (the first, by default) is told and
// decoding goes on: the zeros are enough for most damaged pictures to run to their
// last line. The overrun after the allowed ones is told as well and fails the
// reader, which then hands out zeros without a word; whoever reads checks `failed`
// at its next line or field, so a reader that keeps asking for bytes past the end can
// never loop for ever.
void refillOrOverrun(BitReader& in) {
    fillBuffer(in);
    if (in.bufCount != 0) return;
    std::memset(in.buffer.get(), 0, 4);
    in.bufCount = 4;
    if (in.failed) return;
    report(in.events, Event::readPastEnd);
    if (++in.overruns > in.overrunsAllowed) in.failed = true;
}

uint32_t getLengthSlowly(BitReader& in) {
    int b = 1;
    while (getBit(in) == 1) ++b;
    uint32_t value = getBits(in, b);
    // 2^b - 1 in 32 bits: from b = 32 on, 2^b is 0 modulo 2^32.
    uint32_t base = b >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << b) - 1;
    return value + base;
}

