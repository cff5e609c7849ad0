// The input buffer of a PIC file and the parts of the bit reader that are not inline:
// the refill, the bytes kept for a source that may wait, the reads past the end of
// the file, and the longest run-length codes.
#include "pic/bit_reader.h"

#include <cstring>
#include <limits>

namespace {

// Appends bytes to the kept bytes, growing their block by doubling. False when the
// block cannot grow.
bool keepBytes(BitReader& in, const uint8_t* bytes, std::size_t size) {
    if (size == 0) return true;
    if (in.keptCount + size > in.keptCapacity) {
        std::size_t capacity = in.keptCapacity < 4096 ? 4096 : in.keptCapacity;
        while (capacity < in.keptCount + size) capacity *= 2;
        Block<uint8_t> grown = allocateBlock<uint8_t>(in.memory, capacity);
        if (!grown) return false;
        if (in.keptCount > 0) std::memcpy(grown.get(), in.kept.get(), in.keptCount);
        in.kept = std::move(grown);
        in.keptCapacity = capacity;
    }
    std::memcpy(in.kept.get() + in.keptCount, bytes, size);
    in.keptCount += size;
    return true;
}

// The bytes of the buffer that leave it now (the first `leaving` of its data): those
// from the mark on are kept. A failure to keep them makes the reader fail.
void keepLeaving(BitReader& in, uint32_t leaving) {
    if (in.keepFrom == UINT64_MAX || leaving == 0) return;
    uint64_t skip = in.keepFrom > in.consumedBefore ? in.keepFrom - in.consumedBefore : 0;
    if (skip >= leaving) return;
    if (!keepBytes(in, in.buffer.get() + skip, leaving - skip)) in.outOfMemory = true;
}

// Up to size bytes into out: first the bytes to be read again, then the source's.
std::ptrdiff_t readMore(BitReader& in, uint8_t* out, std::size_t size) {
    if (in.replayAt < in.replayCount) {
        std::size_t n = in.replayCount - in.replayAt;
        if (n > size) n = size;
        std::memcpy(out, in.replay.get() + in.replayAt, n);
        in.replayAt += n;
        return static_cast<std::ptrdiff_t>(n);
    }
    if (in.source.read == nullptr || size == 0) return 0;
    std::ptrdiff_t got = in.source.read(in.source.user, out, size);
    if (got > static_cast<std::ptrdiff_t>(size)) return kSourceFailed;
    if (got == kSourceWaiting && !in.source.mayWait) return kSourceFailed;
    if (got < 0 && got != kSourceWaiting) return kSourceFailed;
    return got;
}

}  // namespace

bool startReader(BitReader& in, int size) {
    in.buffer = allocateBlock<uint8_t>(in.memory, kReaderReach + static_cast<std::size_t>(size) + kReaderPadding);
    in.bufSize = size;
    in.pos = 0;
    in.count = 0;
    in.fastEnd = -1;
    return static_cast<bool>(in.buffer);
}

void refill(BitReader& in) {
    uint8_t* buffer = in.buffer.get();
    uint32_t from = in.pos >> 3;
    keepLeaving(in, from < in.count ? from : in.count);
    uint32_t kept = from < in.count ? in.count - from : 0;
    if (kept > 0) std::memmove(buffer, buffer + from, kept);
    in.consumedBefore += from;
    in.pos &= 7;
    in.count = kept;
    // Only a refill that keeps fewer than kReaderReach bytes comes here before the end
    // of the data, so a read of bufSize bytes always fits behind them. A source
    // that waits is not asked again until the decoder has gone back to its mark.
    while (!in.atEnd && !in.waiting && !in.outOfMemory && in.count < kReaderReach) {
        std::ptrdiff_t got = readMore(in, buffer + in.count, static_cast<std::size_t>(in.bufSize));
        if (got > 0) {
            in.count += static_cast<uint32_t>(got);
            continue;
        }
        if (got == kSourceWaiting) {
            in.waiting = true;
            break;
        }
        if (got == kSourceFailed) {
            report(in.events, Event::readError);
            in.readFailed = true;
        }
        in.atEnd = true;
        in.fileEnd = in.consumedBefore + in.count;
        if (!in.failed) in.nextPastEnd = in.fileEnd;
    }
    std::memset(buffer + in.count, 0, kReaderPadding);
    // Past the end, and while the source waits, zeros follow the data as far as the
    // decoder reads; in the second case none of them counts as the data's.
    bool zerosFollow = in.atEnd || in.waiting || in.outOfMemory;
    int32_t known = static_cast<int32_t>(zerosFollow ? in.count + kReaderPadding : in.count);
    in.fastEnd = 8 * (known - static_cast<int32_t>(kReaderReach)) + 7;
    in.markLimit = in.waiting || in.outOfMemory ? 8 * in.count : UINT32_MAX;
}

uint64_t markReader(BitReader& in) {
    uint64_t bit = bitsTaken(in);
    in.keepFrom = bit >> 3;
    in.keptCount = 0;
    return bit;
}

bool returnToMark(BitReader& in, uint64_t bit) {
    // The bytes from the mark on, in order: those that left the buffer, those still in
    // it, and those not yet read again.
    uint64_t inBufferFrom = in.keepFrom > in.consumedBefore ? in.keepFrom - in.consumedBefore : 0;
    if (inBufferFrom < in.count &&
        !keepBytes(in, in.buffer.get() + inBufferFrom, in.count - static_cast<std::size_t>(inBufferFrom))) {
        return false;
    }
    if (!keepBytes(in, in.replay.get() + in.replayAt, in.replayCount - in.replayAt)) return false;
    in.replay = std::move(in.kept);
    in.replayCount = in.keptCount;
    in.replayAt = 0;
    in.kept = Block<uint8_t>(nullptr, BlockRelease<uint8_t>{in.memory});
    in.keptCount = 0;
    in.keptCapacity = 0;
    in.consumedBefore = in.keepFrom;
    in.pos = static_cast<uint32_t>(bit - in.keepFrom * 8);
    in.count = 0;
    in.fastEnd = -1;
    in.waiting = false;
    in.markLimit = UINT32_MAX;
    std::memset(in.buffer.get(), 0, kReaderReach + kReaderPadding);
    return true;
}

// The reads past the end, as the buffer's reads make them: the first byte past the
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
