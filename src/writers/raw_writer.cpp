// The raw writer of RGB and Q0 (the same pixel file under two extensions) with its
// FAL or IPR info file: the info file, the packing of lines, and the commit of the
// temporary outputs together.
#include "writers/raw_writer.h"

#include <cstring>

#include "base/file_names.h"
#include "base/file_streams.h"
#include "base/line_packing.h"
#include "base/output_files.h"
#include "writers/writer_context.h"

namespace {

// The size of the context record in the DOS program: three far pointers, the
// 16-bit width and the line buffer's pointer.
constexpr uint16_t kRawWriterDosSize = 18;

// The info file beside the output, written in text mode so that every line ends in
// CR LF, under a temporary name until the output is committed with it. Its writes
// are checked when it is closed: a short info file would go unnoticed by whoever
// reads the picture, so a failure is a failed write as any other.
bool writeInfoFile(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts, OutputFile& info,
                   const EventSink& events) {
    std::string infoName = target.name;
    replaceExtension(infoName, target.infoIpr ? "IPR" : "FAL");
    if (!createTargetOutput(info, target, infoName, Backup::none, events, true)) return false;
    int width = rows.width, height = rows.height, x = facts.posX, y = facts.posY;
    if (target.infoIpr) {
        dosPrintf(*info.stream, "  %d  %d  %d  %d\n", width, height, x, y);
    } else {
        dosPrintf(*info.stream, "F_ALL(V1.00)\n");
        dosPrintf(*info.stream, "%d\t%d\t%d\t%d\n", width, height, x, y);
        dosPrintf(*info.stream, "1.00\t255\t255\t255\t0\n");
    }
    return finishOutputStream(info);
}

}  // namespace

std::unique_ptr<RawWriter> openRaw(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events) {
    // No picture the reader accepts has a negative size; the info file would state it.
    if (rows.width < 0 || rows.height < 0) return nullptr;
    std::unique_ptr<RawWriter> writer = allocateContext<RawWriter>(kRawWriterDosSize, events);
    if (!writer) return nullptr;
    writer->width = rows.width;
    writer->linesLeft = rows.height;
    if (!writeInfoFile(target, rows, facts, writer->info, events)) return nullptr;
    if (!createWriterOutput(writer->output, target, facts, rawFormat.backup, events)) return nullptr;
    dosSetBuffer(*writer->output.stream, streamBufferFor(uint64_t{3} * static_cast<uint64_t>(rows.width) * static_cast<uint64_t>(rows.height)));
    writer->lineBuffer = allocateBytes(static_cast<uint32_t>(writer->width), 3, events);
    if (!writer->lineBuffer) return nullptr;
    return writer;
}

namespace {

// Appends the packed line; false when the write failed.
bool storeLine(RawWriter& writer) {
    return writeOrReport(writer.lineBuffer.get(), 3, static_cast<std::size_t>(writer.width), *writer.output.stream,
                         writer.output.events);
}

}  // namespace

bool writeRawLine(RawWriter& writer, const PixelWord* line) {
    // The index byte is left out: a dithered picture keeps the colours it had
    // before the reduction.
    packRgb(writer.lineBuffer.get(), line, writer.width);
    --writer.linesLeft;
    return storeLine(writer);
}

OutputResult closeRaw(std::unique_ptr<RawWriter> writer) {
    // Black lines make up the lines the info file announces, so the file has the
    // size it states.
    RawWriter& w = *writer;
    bool written = writeZeroRows(w.lineBuffer.get(), static_cast<std::size_t>(w.width) * 3, w.linesLeft,
                                 [&w] { return storeLine(w); });
    OutputFile* const pair[] = {&w.output, &w.info};
    return written ? commitOutputFiles(pair, 2) : OutputResult::writeFailed;
}

const FormatWriter rawFormat = formatWriterOf<RawWriter, openRaw, writeRawLine, closeRaw, Backup::keep>();
