// The input buffer of a PIC file and the parts of the bit reader that are not inline:
// the refill, the reads past the end of the file, and the longest run-length codes.
#include "pic/bit_reader.h"

#include <limits>
#include <new>

bool startReader(BitReader& in, int size) {
    in.buffer.reset(new (std::nothrow) uint8_t[kReaderReach + static_cast<std::size_t>(size) + kReaderPadding]());
    in.bufSize = size;
    in.pos = 0;
    in.count = 0;
    in.fastEnd = -1;
    return static_cast<bool>(in.buffer);
}

void refill(BitReader& in) {
    uint8_t* buffer = in.buffer.get();
    uint32_t from = in.pos >> 3;
    uint32_t kept = from < in.count ? in.count - from : 0;
    if (kept > 0) std::memmove(buffer, buffer + from, kept);
    in.consumedBefore += from;
    in.pos &= 7;
    in.count = kept;
    // Only a refill that keeps fewer than kReaderReach bytes comes here before the end
    // of the file, so a read of bufSize bytes always fits behind them.
    while (!in.atEnd && in.count < kReaderReach) {
        std::size_t got = 0;
        if (in.file && in.bufSize > 0) got = dosRead(buffer + in.count, 1, static_cast<std::size_t>(in.bufSize), *in.file);
        if (in.file && dosError(*in.file)) report(in.events, Event::readError);
        in.count += static_cast<uint32_t>(got);
        if (got == 0) {
            in.atEnd = true;
            in.fileEnd = in.consumedBefore + in.count;
            if (!in.failed) in.nextPastEnd = in.fileEnd;
        }
    }
    std::memset(buffer + in.count, 0, kReaderPadding);
    int32_t known = static_cast<int32_t>(in.atEnd ? in.count + kReaderPadding : in.count);
    in.fastEnd = 8 * (known - static_cast<int32_t>(kReaderReach)) + 7;
}

// The reads past the end as the reader has always made them: the first byte past the
// end is the first of four zero bytes that one read supplies, the byte after those
// the first of the next read's, and so on. The one after the allowed ones fails the
// reader, and no more are counted or told.
void tellReadsPastEndSlowly(BitReader& in) {
    uint64_t fetched = in.consumedBefore + ((in.pos + 7) >> 3);
    while (fetched > in.nextPastEnd) {
        report(in.events, Event::readPastEnd);
        if (++in.overruns > in.overrunsAllowed) {
            in.failed = true;
            in.nextPastEnd = std::numeric_limits<uint64_t>::max();
            return;
        }
        in.nextPastEnd += 4;
    }
}

uint32_t takeLongLength(BitReader& in) {
    // The ones, up to 32 a load (a load holds 57 sure bits), then the zero after them.
    uint32_t pos = in.pos;
    long b = 1;  // k + 1: as many ones as a damaged file holds
    for (int ones = 32; ones == 32; b += ones) {
        makeRoom(in, pos);
        ones = std::countl_one(peekBits(in.buffer.get(), pos));
        if (ones > 32) ones = 32;
        pos += static_cast<uint32_t>(ones);
    }
    in.pos = pos + 1;
    // Of the b value bits the last 32 are kept; 2^b - 1 in 32 bits is 0xFFFFFFFF from
    // b = 32 on.
    for (long skipped = b - 32; skipped > 0; skipped -= 32) getBits(in, skipped < 32 ? static_cast<int>(skipped) : 32);
    if (b >= 32) return getBits(in, 32) + 0xFFFFFFFFu;
    return getBits(in, static_cast<int>(b)) + ((uint32_t{1} << b) - 1);
}
