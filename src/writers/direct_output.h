// What the PMT, PMY and DJP writers share. They write under a temporary name (or
// into the target's sink) as the lines come (the file replaces its target at the
// close, with the backup their rows ask for: none), each line one byte a pixel (its colour number) or three (red, green,
// blue), after a header built whole at the open; their records hold the stream, one
// line buffer, the width, the height the header announces, the lines written so far
// and whether the pixels are three bytes (colourKind).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "base/file_streams.h"
#include "base/line_packing.h"
#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/writer_context.h"

// The line buffer: one byte or three per pixel and 4 to spare. A line too long for
// one 64 KB block is refused with the size it would need.
inline std::unique_ptr<uint8_t[]> newDirectLineBuffer(uint16_t width, bool colourKind, const EventSink& events) {
    return allocateBytes(static_cast<uint32_t>(width) * (colourKind ? 3 : 1) + 4, 1, events);
}

// Creates the target's output (its temporary file, keeping a backup as asked, or its
// output in the sink; the cannotOpen event when it cannot be) and writes the header
// (the writeError event when it cannot be). Into a file the header only fills the
// stream buffer here; a disk that is full shows at the first line that reaches it,
// and the stream's error state is checked at the close.
inline bool openDirectOutput(OutputFile& output, const OutputTarget& target, const PictureFacts& facts, Backup backup,
                             const uint8_t* header, std::size_t headerSize, const EventSink& events) {
    if (!createWriterOutput(output, target, facts, backup, events)) return false;
    dosSetBuffer(*output.stream, kWriterStreamBuffer);
    return writeOrReport(header, 1, headerSize, *output.stream, events);
}

template <class Writer>
bool writeDirectLineBuffer(Writer& writer) {
    return writeOrReport(writer.lineBuffer.get(), writer.colourKind ? 3 : 1, writer.width, *writer.output.stream,
                         writer.output.events);
}

// Packs and writes one line; a line beyond the announced height is not written.
// False when the write failed.
template <class Writer>
bool writeDirectLine(Writer& writer, const PixelWord* line) {
    if (writer.linesWritten >= writer.height) return true;
    if (writer.colourKind) packRgb(writer.lineBuffer.get(), line, writer.width);
    else packIndices(writer.lineBuffer.get(), line, writer.width);
    ++writer.linesWritten;
    return writeDirectLineBuffer(writer);
}

// A decoder that ran short of memory delivers fewer lines than announced: zero lines
// make up the rest, so the file is as long as its header says. False when a write
// failed.
template <class Writer>
bool padToAnnouncedHeight(Writer& writer) {
    if (writer.linesWritten >= writer.height) return true;
    std::memset(writer.lineBuffer.get(), 0, static_cast<std::size_t>(writer.width) * (writer.colourKind ? 3 : 1));
    for (; writer.linesWritten < writer.height; ++writer.linesWritten)
        if (!writeDirectLineBuffer(writer)) return false;
    return true;
}
