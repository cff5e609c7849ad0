// The PNG image data as one zlib stream of strips deflated side by side.
#include "writers/png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/allocation.h"
#include "platform/processes.h"

namespace {

// The dictionary a strip starts with: the most a window of deflate reaches back.
constexpr uint32_t kDictionaryBytes = 32768;

enum class SlotState : uint8_t { free, filling, queued, done, failed };

// One strip in flight: its rows after the dictionary room, the room for its deflated
// bytes (two, when the strip is deflated twice) and where it stands.
struct StripSlot {
    std::unique_ptr<uint8_t[]> bytes;      // the row above the strip's (samples), kDictionaryBytes of
                                           // dictionary room, then the strip's stored rows
    std::unique_ptr<uint8_t[]> deflated;   // outRoom bytes a try, one or two tries
    uint32_t dictionaryBytes = 0;          // the dictionary's bytes, which end where the rows start
    int32_t rows = 0;                      // rows handed in so far
    int64_t strip = -1;                    // which strip it holds
    bool last = false;                     // the stream ends with it
    SlotState state = SlotState::free;     // guarded by the stream's mutex once queued
    std::size_t outSize = 0;               // the deflated bytes kept
    const uint8_t* out = nullptr;          // where they are
    uint32_t adler = 1;                    // the Adler-32 of its rows alone
    std::size_t failedSize = 0;            // the allocation that failed, when its state is failed
};

// A deflate state of one thread, made at its first strip and reset for each next.
struct Deflater {
    z_stream stream{};
    bool ready = false;
    std::unique_ptr<uint8_t[]> filterRows;  // the row above, the row, the filter's trials
    std::size_t failedSize = 0;  // the size of the allocation zlib could not have

    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (ready) deflateEnd(&stream);
    }
};

// Blocks as zlib's own allocator gives them, not cleared: deflate clears what it
// reads before writing (its hash) and fills the window and the symbols as it goes,
// so clearing them would only touch pages a small picture never uses.
voidpf allocateForZlib(voidpf opaque, uInt items, uInt size) {
    void* block = std::malloc(static_cast<std::size_t>(items) * size);
    if (block == nullptr) static_cast<Deflater*>(opaque)->failedSize = static_cast<std::size_t>(items) * size;
    return block;
}

void freeForZlib(voidpf, voidpf block) { std::free(block); }

}  // namespace

struct PngDeflate {
    PngDeflateSettings settings;
    uint32_t rowBytes = 0;           // samples of a row
    uint32_t storedBytes = 0;        // bytes of a stored row: the filter byte and the samples
    std::size_t rowsOffset = 0;      // where a slot's rows start: after the row above and the dictionary
    bool filterInThreads = false;    // the threads filter the strips (no dictionaries), else rows are filtered here
    std::unique_ptr<uint8_t[]> rowAbove;  // the samples of the last row handed in, then the filter's trials
    int32_t height = 0;              // rows in all
    int64_t strips = 0;              // strips in all
    std::size_t stripBytes = 0;      // bytes of a whole strip's rows
    std::size_t outRoom = 0;         // room for one try at a whole strip's deflated bytes
    PngDeflatePut put = nullptr;
    void* user = nullptr;
    EventSink events;

    std::vector<StripSlot> slots;    // threads + 1 of them, or one without threads
    int filling = -1;                // the slot being filled, or none
    int32_t rowsIn = 0;              // rows handed in
    int64_t nextStrip = 0;           // the strip the next slot filled holds
    int64_t nextToPut = 0;           // the strip whose bytes go to put next
    std::unique_ptr<uint8_t[]> tail; // the last kDictionaryBytes (or fewer) of the rows handed in
    uint32_t tailBytes = 0;
    uint32_t adler = 1;              // the Adler-32 of the strips put so far
    bool failed = false;             // a failure was told: nothing more is done

    std::mutex mutex;                // guards the queue, the slots' states once queued, stopping
    std::condition_variable wake;    // a strip was queued, or the threads are to stop
    std::condition_variable doneOne; // a strip was deflated
    std::vector<int> queue;          // slots waiting for a thread, oldest first
    std::size_t queueHead = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
    Deflater own;                    // the caller's thread's state, when it deflates
};

namespace {

// Deflates one strip with the state (reset first, made at the first strip): its
// bytes and Adler-32 go into the slot; done, or failed (failedSize says why).
SlotState deflateStrip(const PngDeflate& deflate, StripSlot& slot, Deflater& deflater) {
    const PngDeflateSettings& settings = deflate.settings;
    uint8_t* rows = slot.bytes.get() + deflate.rowsOffset;
    const std::size_t size = static_cast<std::size_t>(slot.rows) * deflate.storedBytes;
    if (deflate.filterInThreads) {
        // Each row filtered in place against the one above as it was: the row's own
        // samples are kept first, to be the next row's row above.
        const uint32_t rowBytes = deflate.rowBytes;
        if (!deflater.filterRows) deflater.filterRows.reset(new (std::nothrow) uint8_t[rowBytes * std::size_t{5}]);
        if (!deflater.filterRows) {
            slot.failedSize = rowBytes * std::size_t{5};
            return SlotState::failed;
        }
        uint8_t* above = deflater.filterRows.get();
        uint8_t* row = above + rowBytes;
        uint8_t* trials = row + rowBytes;
        std::memcpy(above, slot.bytes.get(), rowBytes);
        for (int32_t y = 0; y < slot.rows; ++y) {
            uint8_t* stored = rows + static_cast<std::size_t>(y) * deflate.storedBytes;
            std::memcpy(row, stored + 1, rowBytes);
            filterPngRow(settings.filter, settings.bytesPerPixel, row, above, rowBytes, stored, trials);
            std::swap(above, row);
        }
    }
    slot.adler = static_cast<uint32_t>(adler32_z(1, rows, size));
    const int firstStrategy = settings.bestOfTwo ? Z_HUFFMAN_ONLY : settings.strategy;
    if (!deflater.ready) {
        deflater.stream.zalloc = allocateForZlib;
        deflater.stream.zfree = freeForZlib;
        deflater.stream.opaque = &deflater;
        if (deflateInit2(&deflater.stream, settings.level, Z_DEFLATED, -settings.windowBits, settings.memLevel,
                         firstStrategy) != Z_OK) {
            slot.failedSize = deflater.failedSize != 0 ? deflater.failedSize : sizeof(z_stream);
            return SlotState::failed;
        }
        deflater.ready = true;
    }
    const int tries = settings.bestOfTwo ? 2 : 1;
    slot.out = nullptr;
    for (int attempt = 0; attempt < tries; ++attempt) {
        z_stream& stream = deflater.stream;
        uint8_t* out = slot.deflated.get() + attempt * deflate.outRoom;
        bool ok = deflateReset(&stream) == Z_OK;
        if (ok && settings.bestOfTwo) ok = deflateParams(&stream, settings.level, attempt == 0 ? Z_HUFFMAN_ONLY : Z_RLE) == Z_OK;
        // Runs of one byte and Huffman codes alone look back no further than a byte:
        // a dictionary would give them nothing.
        if (ok && !settings.bestOfTwo && slot.dictionaryBytes > 0)
            ok = deflateSetDictionary(&stream, rows - slot.dictionaryBytes, slot.dictionaryBytes) == Z_OK;
        stream.next_in = const_cast<Bytef*>(rows);
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(deflate.outRoom);
        const int flush = slot.last ? Z_FINISH : Z_SYNC_FLUSH;
        const int result = ok ? ::deflate(&stream, flush) : Z_STREAM_ERROR;
        // The room is more than deflate can need, so one call takes the whole strip.
        const bool whole = slot.last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
        if (!whole) {
            slot.failedSize = deflater.failedSize != 0 ? deflater.failedSize : deflate.outRoom;
            return SlotState::failed;
        }
        const std::size_t made = deflate.outRoom - stream.avail_out;
        if (slot.out == nullptr || made < slot.outSize) {
            slot.out = out;
            slot.outSize = made;
        }
    }
    return SlotState::done;
}

// A thread's loop: the oldest queued strip, deflated, until the stream stops.
void deflateThread(PngDeflate* deflate) {
    Deflater deflater;
    std::unique_lock<std::mutex> lock(deflate->mutex);
    for (;;) {
        deflate->wake.wait(lock, [deflate] { return deflate->stopping || deflate->queueHead < deflate->queue.size(); });
        if (deflate->stopping) return;
        StripSlot& slot = deflate->slots[static_cast<std::size_t>(deflate->queue[deflate->queueHead++])];
        lock.unlock();
        const SlotState outcome = deflateStrip(*deflate, slot, deflater);
        lock.lock();
        slot.state = outcome;
        deflate->doneOne.notify_all();
    }
}

// The zlib header: deflate with the window of the settings, the level's flag as zlib
// gives it, no dictionary, and the check bits that make it a multiple of 31.
void zlibHeaderOf(const PngDeflateSettings& settings, uint8_t header[2]) {
    const int cmf = 0x08 | (settings.windowBits - 8) << 4;
    const bool plain = settings.bestOfTwo || settings.strategy >= Z_HUFFMAN_ONLY;
    const int levelFlag = plain || settings.level < 2 ? 0 : settings.level < 6 ? 1 : settings.level == 6 ? 2 : 3;
    int flg = levelFlag << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    header[0] = static_cast<uint8_t>(cmf);
    header[1] = static_cast<uint8_t>(flg);
}

bool putBytes(PngDeflate& deflate, const uint8_t* data, std::size_t size) {
    if (deflate.failed) return false;
    if (size > 0 && !deflate.put(deflate.user, data, size)) deflate.failed = true;
    return !deflate.failed;
}

void failWith(PngDeflate& deflate, std::size_t size) {
    if (deflate.failed) return;
    deflate.failed = true;
    report(deflate.events, Event::noMemory, 1, static_cast<long>(size));
}

// Puts the strips that are done, in their order, freeing their slots; with wait,
// waits for the next one first when it is not done yet. False after a failure.
bool putDone(PngDeflate& deflate, bool wait) {
    for (;;) {
        if (deflate.failed) return false;
        StripSlot* next = nullptr;
        SlotState state = SlotState::free;
        {
            std::unique_lock<std::mutex> lock(deflate.mutex);
            for (StripSlot& slot : deflate.slots)
                if (slot.strip == deflate.nextToPut && slot.state != SlotState::free && slot.state != SlotState::filling)
                    next = &slot;
            if (next == nullptr) return true;
            if (wait) deflate.doneOne.wait(lock, [next] { return next->state != SlotState::queued; });
            state = next->state;
        }
        if (state == SlotState::queued) return true;
        if (state == SlotState::failed) {
            failWith(deflate, next->failedSize);
            return false;
        }
        if (deflate.nextToPut == 0) {
            uint8_t header[2];
            zlibHeaderOf(deflate.settings, header);
            if (!putBytes(deflate, header, sizeof header)) return false;
        }
        if (!putBytes(deflate, next->out, next->outSize)) return false;
        deflate.adler = static_cast<uint32_t>(
            adler32_combine(deflate.adler, next->adler, static_cast<z_off_t>(next->rows) * deflate.storedBytes));
        {
            std::lock_guard<std::mutex> lock(deflate.mutex);
            next->state = SlotState::free;
            next->strip = -1;
        }
        ++deflate.nextToPut;
        wait = false;
    }
}

// The strip in the slot is whole: its tail joins the dictionary of the next, and it
// goes to a thread, or is deflated here and put at once.
bool sendStrip(PngDeflate& deflate, StripSlot& slot) {
    const uint8_t* rows = slot.bytes.get() + deflate.rowsOffset;
    const std::size_t size = static_cast<std::size_t>(slot.rows) * deflate.storedBytes;
    uint8_t* tail = deflate.tail.get();
    if (deflate.settings.bestOfTwo) {
        // No dictionary: the room for it is never touched.
    } else if (size >= kDictionaryBytes) {
        std::memcpy(tail, rows + size - kDictionaryBytes, kDictionaryBytes);
        deflate.tailBytes = kDictionaryBytes;
    } else {
        const uint32_t kept = std::min<uint32_t>(deflate.tailBytes, kDictionaryBytes - static_cast<uint32_t>(size));
        std::memmove(tail, tail + deflate.tailBytes - kept, kept);
        std::memcpy(tail + kept, rows, size);
        deflate.tailBytes = kept + static_cast<uint32_t>(size);
    }
    slot.last = deflate.rowsIn == deflate.height;
    deflate.filling = -1;
    if (deflate.threads.empty()) {
        slot.state = deflateStrip(deflate, slot, deflate.own);
        return putDone(deflate, false);
    }
    {
        std::lock_guard<std::mutex> lock(deflate.mutex);
        slot.state = SlotState::queued;
        deflate.queue.push_back(static_cast<int>(&slot - deflate.slots.data()));
    }
    deflate.wake.notify_one();
    return putDone(deflate, false);
}

// A free slot for the next strip, with the dictionary before its rows: the strips
// that are done are put first, and when none is free the oldest is waited for.
StripSlot* takeSlot(PngDeflate& deflate) {
    for (;;) {
        if (!putDone(deflate, false)) return nullptr;
        StripSlot* free = nullptr;
        {
            std::lock_guard<std::mutex> lock(deflate.mutex);
            for (StripSlot& slot : deflate.slots)
                if (free == nullptr && slot.state == SlotState::free) free = &slot;
            if (free != nullptr) free->state = SlotState::filling;
        }
        if (free != nullptr) {
            StripSlot& slot = *free;
            slot.strip = deflate.nextStrip++;
            slot.rows = 0;
            slot.dictionaryBytes = deflate.tailBytes;
            std::memcpy(slot.bytes.get() + deflate.rowsOffset - deflate.tailBytes, deflate.tail.get(), deflate.tailBytes);
            std::memcpy(slot.bytes.get(), deflate.rowAbove.get(), deflate.rowBytes);
            deflate.filling = static_cast<int>(&slot - deflate.slots.data());
            return &slot;
        }
        if (!putDone(deflate, true)) return nullptr;
    }
}

// A block of bytes asked for as the row it holds copies of (the 64 KB rule counts a
// row), not zeroed: what is never written is never touched.
std::unique_ptr<uint8_t[]> uninitialisedBytes(uint32_t rowBytes, std::size_t bytes, const EventSink& events) {
    std::unique_ptr<uint8_t[]> block;
    const uint32_t counted = std::min<uint32_t>(rowBytes, 0xFFFF);
    if (allocationAllowed(static_cast<uint16_t>(counted), 1)) block.reset(new (std::nothrow) uint8_t[bytes]);
    if (!block) report(events, Event::noMemory, static_cast<long>(counted), 1);
    return block;
}

// The threads that suit: what was asked, no more than the CPUs the run may use and no more
// than there are strips after the first (a thread for a strip at most).
int threadsFor(int asked, int64_t strips) {
    if (asked == 1 || strips <= 1) return 0;
    // The CPUs the run may use (its affinity mask and CPU quota), asked once a process.
    static const int cpus = cpuCount();
    int threads = asked > 1 ? asked : std::min(kPngMostThreads, cpus);
    if (asked == 0 && threads <= 1) return 0;
    return static_cast<int>(std::min<int64_t>(threads, strips));
}

}  // namespace

PngDeflatePtr openPngDeflate(const PngDeflateSettings& settings, uint32_t rowBytes, int32_t height, int threads,
                             PngDeflatePut put, void* user, const EventSink& events) {
    const uint32_t storedBytes = rowBytes + 1;
    PngDeflatePtr deflate(new (std::nothrow) PngDeflate);
    if (!deflate) {
        report(events, Event::noMemory, 1, static_cast<long>(sizeof(PngDeflate)));
        return nullptr;
    }
    deflate->settings = settings;
    deflate->settings.stripRows = std::max<int32_t>(1, std::min(settings.stripRows, height));
    deflate->rowBytes = rowBytes;
    deflate->storedBytes = storedBytes;
    deflate->rowsOffset = rowBytes + std::size_t{kDictionaryBytes};
    deflate->filterInThreads = settings.bestOfTwo && settings.filter != PngFilterChoice::none;
    deflate->height = height;
    deflate->put = put;
    deflate->user = user;
    deflate->events = events;
    deflate->strips = (height + deflate->settings.stripRows - 1) / deflate->settings.stripRows;
    deflate->stripBytes = static_cast<std::size_t>(deflate->settings.stripRows) * storedBytes;
    deflate->outRoom = deflate->stripBytes + (deflate->stripBytes >> 4) + 64;
    const int wanted = threadsFor(threads, deflate->strips);
    const std::size_t slotCount = wanted == 0 ? 1 : static_cast<std::size_t>(wanted) + 1;
    deflate->tail = uninitialisedBytes(storedBytes, kDictionaryBytes, events);
    if (!deflate->tail) return nullptr;
    // The row above the first is zeros.
    deflate->rowAbove = uninitialisedBytes(storedBytes, rowBytes + std::size_t{pngFilterScratchBytes(settings.filter, rowBytes)}, events);
    if (!deflate->rowAbove) return nullptr;
    std::memset(deflate->rowAbove.get(), 0, rowBytes);
    deflate->slots.resize(slotCount);
    const int tries = settings.bestOfTwo ? 2 : 1;
    for (StripSlot& slot : deflate->slots) {
        slot.bytes = uninitialisedBytes(storedBytes, deflate->rowsOffset + deflate->stripBytes, events);
        if (slot.bytes) slot.deflated = uninitialisedBytes(storedBytes, deflate->outRoom * tries, events);
        if (!slot.deflated) return nullptr;
    }
    // A thread that cannot be started leaves the work to those that could (or to the
    // caller's thread): the bytes are the same.
    for (int i = 0; i < wanted; ++i) {
        try {
            deflate->threads.emplace_back(deflateThread, deflate.get());
        } catch (...) {
            break;
        }
    }
    if (deflate->threads.empty()) deflate->slots.resize(1);
    return deflate;
}

bool pngDeflateRow(PngDeflate& deflate, const uint8_t* samples) {
    if (deflate.failed || deflate.rowsIn >= deflate.height) return false;
    StripSlot* slot = deflate.filling >= 0 ? &deflate.slots[static_cast<std::size_t>(deflate.filling)] : takeSlot(deflate);
    if (slot == nullptr) return false;
    uint8_t* stored = slot->bytes.get() + deflate.rowsOffset + static_cast<std::size_t>(slot->rows) * deflate.storedBytes;
    uint8_t* above = deflate.rowAbove.get();
    if (deflate.filterInThreads) std::memcpy(stored + 1, samples, deflate.rowBytes);
    else filterPngRow(deflate.settings.filter, deflate.settings.bytesPerPixel, samples, above, deflate.rowBytes, stored,
                      above + deflate.rowBytes);
    std::memcpy(above, samples, deflate.rowBytes);
    ++slot->rows;
    ++deflate.rowsIn;
    if (slot->rows == deflate.settings.stripRows || deflate.rowsIn == deflate.height) return sendStrip(deflate, *slot);
    return true;
}

bool pngDeflateEnd(PngDeflate& deflate) {
    if (deflate.failed || deflate.rowsIn != deflate.height) return false;
    while (deflate.nextToPut < deflate.strips)
        if (!putDone(deflate, true)) return false;
    const uint8_t check[4] = {static_cast<uint8_t>(deflate.adler >> 24), static_cast<uint8_t>(deflate.adler >> 16),
                              static_cast<uint8_t>(deflate.adler >> 8), static_cast<uint8_t>(deflate.adler)};
    return putBytes(deflate, check, sizeof check);
}

void releasePngDeflate(PngDeflate* deflate) {
    if (deflate == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(deflate->mutex);
        deflate->stopping = true;
    }
    deflate->wake.notify_all();
    for (std::thread& thread : deflate->threads) thread.join();
    delete deflate;
}

int pngDeflateThreads(const PngDeflate& deflate) { return static_cast<int>(deflate.threads.size()); }
