// The record and operations of the PMT, PMY and DJP writers: the line buffer, the
// header written at the open, one packed line a call, the missing lines and the
// comment at the close.
#include "writers/direct_output.h"

#include <cstring>

#include "base/line_packing.h"
#include "platform/dos_file.h"
#include "writers/writer_context.h"

namespace {

std::size_t lineBytes(const DirectWriter& writer) {
    // Must equal item size times count in writeLineBuffer: a 640-pixel line is 1920 bytes in the
    // colour kind, 640 in the palette kind.
    return static_cast<std::size_t>(writer.width) * (writer.colourKind ? 3 : 1);
}

bool writeLineBuffer(DirectWriter& writer) {
    return writeOrReport(writer.lineBuffer.get(), writer.colourKind ? 3 : 1, writer.width, *writer.output.stream,
                         writer.output.events);
}

}  // namespace

std::unique_ptr<DirectWriter> newDirectWriter(uint16_t dosSize, std::size_t headerSize, const RowFormat& rows,
                                              bool colourKind, const EventSink& events) {
    std::unique_ptr<DirectWriter> writer = allocateContext<DirectWriter>(dosSize, events);
    if (!writer) return nullptr;
    writer->headerSize = headerSize;
    writer->colourKind = colourKind;
    writer->width = static_cast<uint16_t>(rows.width);
    writer->height = static_cast<uint16_t>(rows.height);
    // Sized from the 16-bit width that the packing and the writes also use, so the three agree;
    // 640 colour pixels ask for 1924 bytes.
    writer->lineBuffer = allocateBytes(static_cast<uint32_t>(writer->width) * (colourKind ? 3 : 1) + 4, 1, events);
    if (!writer->lineBuffer) return nullptr;
    return writer;
}

void copyPaletteArea(DirectWriter& writer, const RowFormat& rows) {
    // The depth bounds keep the copy within the palette area: depth 4 copies 48 bytes, depth 8 all
    // 768.
    if (writer.colourKind || rows.palette == nullptr || rows.depth < 1 || rows.depth > 8) return;
    std::memcpy(writer.header + writer.headerSize, rows.palette, (std::size_t{1} << rows.depth) * 3);
}

bool openDirectOutput(DirectWriter& writer, const OutputTarget& target, const PictureFacts& facts, Backup backup,
                      const EventSink& events) {
    if (!createWriterOutput(writer.output, target, facts, backup, events)) return false;
    dosSetBuffer(*writer.output.stream, kWriterStreamBuffer);
    // The format's header fields and palette must be in the record by now, as later changes to it
    // do not reach the file.
    return writeOrReport(writer.header, 1, bytesBeforePixels(writer), *writer.output.stream, events);
}

bool writeDirectLine(DirectWriter& writer, const PixelWord* line) {
    if (writer.linesWritten >= writer.height) return true;
    if (writer.colourKind) packRgb(writer.lineBuffer.get(), line, writer.width);
    else packIndices(writer.lineBuffer.get(), line, writer.width);
    // Counted before the write, so a line whose write fails is not filled in again at the close.
    ++writer.linesWritten;
    return writeLineBuffer(writer);
}

OutputResult closeDirect(std::unique_ptr<DirectWriter> writer) {
    DirectWriter& w = *writer;
    // The check in writeDirectLine keeps this difference from going negative; 390 lines of 400
    // leave 10 zero rows, and a complete picture none.
    bool written = writeZeroRows(w.lineBuffer.get(), lineBytes(w), w.height - w.linesWritten,
                                 [&w] { return writeLineBuffer(w); });
    // Only the pointer was kept, so the caller's text must live until here.
    if (written && w.comment != nullptr)
        written = writeOrReport(w.comment, 1, std::strlen(w.comment) + 1, *w.output.stream, w.output.events);
    return written ? commitOutputFile(w.output) : OutputResult::writeFailed;
}
