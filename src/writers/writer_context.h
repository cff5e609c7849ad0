// What the writers share: the allocation of their context record and line buffer
// under the same rules as every other block of the program, the making of their
// outputs as the target asks, the size of the stream buffer they give them, the zero
// rows that stand for lines a decoder could not deliver, and the making of a
// format's row of operations from its typed functions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/allocation.h"
#include "base/events.h"
#include "base/file_dates.h"
#include "base/output_files.h"
#include "writers/format_writer.h"

// Output streams are fully buffered in blocks of this size, so that a picture is
// written in a few large writes.
inline constexpr std::size_t kWriterStreamBuffer = 65536;

// The stream buffer for an output of about the given size: a sixty-fourth of it,
// from kWriterStreamBuffer to 256 KiB. Large outputs go out in blocks of 256 KiB,
// which a file system takes some 7 % faster than blocks of 64 KiB, while a small
// picture keeps the memory of a small one.
inline std::size_t streamBufferFor(uint64_t outputBytes) {
    return static_cast<std::size_t>(std::clamp<uint64_t>(outputBytes / 64, kWriterStreamBuffer, 262144));
}

// A zeroed context record, or nothing after the noMemory event. The record counts
// as one item of dosSize bytes, the size the DOS program gave it, so the allocation
// filter of the tests sees the same request whatever the host.
template <class Context>
std::unique_ptr<Context> allocateContext(uint16_t dosSize, const EventSink& events) {
    std::unique_ptr<Context> context;
    if (allocationAllowed(1, dosSize)) context.reset(new (std::nothrow) Context());
    if (!context) report(events, Event::noMemory, 1, dosSize);
    return context;
}

// A zeroed block of count items of size bytes each (a line of 3-byte pixels is
// asked for as width items of 3), under the 64 KB rule; nothing with the
// noMemory event. The count is taken in 32 bits so that a row size past
// 16 bits is refused, not wrapped. A block of several copies of such a row
// (rows held together) is asked for, checked and told as the one row it stands
// for, and holds them all.
inline std::unique_ptr<uint8_t[]> allocateBytes(uint32_t count, uint16_t size, const EventSink& events,
                                                std::size_t copies = 1) {
    std::unique_ptr<uint8_t[]> block;
    std::size_t bytes = static_cast<std::size_t>(count) * size * copies;
    if (count <= 0xFFFF && allocationAllowed(static_cast<uint16_t>(count), size))
        block.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
    if (!block) report(events, Event::noMemory, static_cast<long>(count), size);
    return block;
}

// A decoder that ran short of memory delivers fewer lines than the header (or the
// info file) announces: zero rows make up the rest, so the file is as long as it
// says. The first rowBytes of the row buffer are zeroed and writeRow, which writes
// that buffer as one row, is called once for each missing row. False at the first
// write that failed.
template <class WriteRow>
bool writeZeroRows(uint8_t* row, std::size_t rowBytes, long missing, WriteRow writeRow) {
    if (missing <= 0) return true;
    std::memset(row, 0, rowBytes);
    for (long i = 0; i < missing; ++i)
        if (!writeRow()) return false;
    return true;
}

// Makes an output of the target: a file under a temporary name beside `name`,
// keeping a backup as asked (none when the target says no backup), or the output of
// that name in the target's sink. False after cannotOpen when it cannot be made.
inline bool createTargetOutput(OutputFile& output, const OutputTarget& target, const std::string& name, Backup backup,
                               const EventSink& events, bool textMode = false) {
    if (target.sink != nullptr) return createOutputIn(*target.sink, output, name, events, textMode);
    return createOutputFile(output, name, target.noBackup ? Backup::none : backup, events, textMode);
}

// Makes the writer's output proper under the target's name; when the target copies
// the date, the file is to carry the input's date and time once it is closed (an
// output in a sink has no date).
inline bool createWriterOutput(OutputFile& output, const OutputTarget& target, const PictureFacts& facts, Backup backup,
                               const EventSink& events) {
    if (!createTargetOutput(output, target, target.name, backup, events)) return false;
    if (target.copyDate && target.sink == nullptr) setFileStamp(*output.stream, facts.fileDate, facts.fileTime);
    return true;
}

// The row of a format: the driver's untyped operations over the writer's own, and
// whether its output keeps a backup. The discard destroys the context: an output
// not committed takes its temporary file with it (the target is not touched), and
// a stream still open is closed without a word, as nobody is left to hear of its
// errors. A failed open does the same by letting go of its context. An open of
// these writers gives a context only with its output's stream open, which their
// closes count on.
template <class Context, auto Open, auto WriteLine, auto Close, Backup KeepsBackup>
constexpr FormatWriter formatWriterOf() {
    return FormatWriter{
        [](const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts, EventSink events) -> void* {
            return Open(target, rows, facts, events).release();
        },
        [](void* context, const PixelWord* line) { return WriteLine(*static_cast<Context*>(context), line); },
        [](void* context) { return Close(std::unique_ptr<Context>(static_cast<Context*>(context))); },
        [](void* context) { delete static_cast<Context*>(context); },
        KeepsBackup,
    };
}
