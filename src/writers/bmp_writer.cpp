// The BMP writer (4 and 8 bits with a colour table, 24 bits): headers and colour
// table, the packing of rows, and the walk from the last row of the file back to
// the first.
#include "writers/bmp_writer.h"

#include <algorithm>
#include <cstdio>

#include "base/file_streams.h"
#include "base/line_packing.h"
#include "base/output_files.h"
#include "writers/byte_order.h"
#include "writers/writer_context.h"

namespace {

// The size of the context record in the DOS program: three far pointers, two
// 16-bit numbers, the 32-bit stride and the line buffer's pointer.
constexpr uint16_t kBmpWriterDosSize = 24;

constexpr uint32_t kHeadersSize = 54;  // file header and information header
constexpr uint32_t kBlockBytes = 0xFFFF;  // the rows held at most, one block of the program's memory

uint32_t rowStrideOf(int16_t depth, int16_t width) {
    uint32_t bytes = static_cast<uint32_t>(width);
    if (depth == 4) bytes = (bytes + 1) / 2;
    else if (depth == 24) bytes *= 3;
    return (bytes + 3) & ~uint32_t{3};
}

// Both headers, then the colour table. A picture without a palette gets a grey
// ramp, the same reading of its indices that a palette-less TIFF states. False when
// a write was refused.
bool writeBmpHeader(DosFile& stream, const BmpWriter& writer, const RowFormat& rows, const PictureFacts& facts,
                    uint32_t colours, uint32_t dataOffset) {
    uint8_t header[kHeadersSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLe32(header + 2, dataOffset + static_cast<uint32_t>(rows.height) * writer.rowStride);  // file size
    putLe32(header + 6, 0);                                                                 // reserved
    putLe32(header + 10, dataOffset);                                                       // data offset
    putLe32(header + 14, 40);                                                    // information header size
    putLe32(header + 18, static_cast<uint32_t>(static_cast<int32_t>(writer.width)));  // width
    putLe32(header + 22, static_cast<uint32_t>(static_cast<int32_t>(rows.height)));   // height: bottom-up
    putLe16(header + 26, 1);                                                     // planes
    putLe16(header + 28, static_cast<uint16_t>(writer.depth));                   // bits per pixel
    putLe32(header + 30, 0);                                                     // compression: none
    putLe32(header + 34, 0);                                                     // image size
    putLe32(header + 38, static_cast<uint32_t>(pixelsPerMetre(facts.dpiX)));     // horizontal pixels per metre
    putLe32(header + 42, static_cast<uint32_t>(pixelsPerMetre(facts.dpiY)));     // vertical pixels per metre
    putLe32(header + 46, colours);                                               // colours used
    putLe32(header + 50, colours);                                               // important colours
    // Into the fresh stream buffer; the flush that follows tells whether it got out.
    if (dosWrite(header, 1, sizeof header, stream) != sizeof header) return false;

    if (colours == 0) return true;
    uint8_t table[256 * 4];
    for (uint32_t i = 0; i < colours; ++i) {
        uint8_t* entry = table + i * 4;
        if (rows.palette != nullptr) {
            entry[0] = rows.palette[i * 3 + 2];  // blue
            entry[1] = rows.palette[i * 3 + 1];  // green
            entry[2] = rows.palette[i * 3];      // red
        } else {
            uint8_t grey = static_cast<uint8_t>(colours == 16 ? i * 17 : i);
            entry[0] = entry[1] = entry[2] = grey;
        }
        entry[3] = 0;
    }
    return dosWrite(table, 4, colours, stream) == colours;
}

}  // namespace

std::unique_ptr<BmpWriter> openBmp(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events) {
    // No picture the reader accepts has a negative size; a negative height would
    // turn the file top-down while its rows are laid bottom-up.
    if (rows.width < 0 || rows.height < 0) return nullptr;
    std::unique_ptr<BmpWriter> writer = allocateContext<BmpWriter>(kBmpWriterDosSize, events);
    if (!writer) return nullptr;
    // Only 16 and 256 colours have a palette form; every deeper picture is 24-bit.
    writer->depth = clampedDepth(rows);
    writer->width = rows.width;
    writer->rowStride = rowStrideOf(writer->depth, writer->width);
    writer->height = rows.height;
    writer->rowsLeft = rows.height;
    uint32_t colours = writer->depth == 24 ? 0 : 1u << writer->depth;
    uint32_t dataOffset = kHeadersSize + 4 * colours;

    // The block is asked for as the one row it stands for, under the same rule and
    // with the same message when it cannot be had.
    uint32_t fitting = writer->rowStride > 0 ? kBlockBytes / writer->rowStride : 1;
    writer->blockRows = static_cast<int32_t>(std::clamp<uint32_t>(fitting, 1, std::max<int32_t>(writer->height, 1)));
    writer->rows = allocateBytes(writer->rowStride, 1, events, static_cast<std::size_t>(writer->blockRows));
    if (!writer->rows) return nullptr;
    if (!createWriterOutput(writer->output, target, facts, bmpFormat.backup, events)) return nullptr;
    DosFile& stream = *writer->output.stream;
    dosSetBuffer(stream, kWriterStreamBuffer);
    const bool headerWritten = writeBmpHeader(stream, *writer, rows, facts, colours, dataOffset);

    // To the end of the pixel area, then back to the start of the last stored row,
    // which holds the top line of the picture.
    long end = static_cast<long>(dataOffset) + static_cast<long>(rows.height) * static_cast<long>(writer->rowStride);
    if (!headerWritten || dosFlush(stream) != 0 || dosSeek(stream, end, SEEK_SET) != 0) {
        report(events, Event::bmpSeekError);
        return nullptr;
    }
    // Only a picture of no lines can fail here (it would have to step back over the
    // headers), and then no row is written.
    static_cast<void>(dosSeek(stream, -static_cast<long>(writer->rowStride), SEEK_CUR));
    writer->rowOffset = end - static_cast<long>(writer->rowStride);
    return writer;
}

namespace {

// Writes the rows held, in one call.
bool writeHeldRows(BmpWriter& writer) {
    if (writer.held == 0) return true;
    const uint8_t* from = writer.rows.get() + static_cast<std::size_t>(writer.blockRows - writer.held) * writer.rowStride;
    std::size_t bytes = static_cast<std::size_t>(writer.held) * writer.rowStride;
    writer.held = 0;
    return writeAtOrReport(from, 1, bytes, *writer.output.stream, writer.heldOffset, writer.output.events);
}

}  // namespace

bool writeBmpLine(BmpWriter& writer, const PixelWord* line) {
    // A line past the height would land on the headers.
    if (writer.rowsLeft <= 0) return true;
    uint8_t* out = writer.rows.get() + static_cast<std::size_t>(writer.blockRows - 1 - writer.held) * writer.rowStride;
    switch (writer.depth) {
    case 4:
        // The right nibble of an odd width's last byte stands for no pixel and is 0.
        packNibbles(out, line, writer.width, writer.width);
        break;
    case 8:
        packIndices(out, line, writer.width);
        break;
    default:
        packBgr(out, line, writer.width);
        break;
    }
    // The padding after the packed bytes was zeroed at allocation and is never
    // written to, so the whole row goes out as it is.
    ++writer.held;
    writer.heldOffset = writer.rowOffset;
    --writer.rowsLeft;
    // After the last line this would point before the start of the file; no line
    // comes then.
    long before = writer.rowOffset - static_cast<long>(writer.rowStride);
    if (before >= 0) writer.rowOffset = before;
    return writer.held < writer.blockRows || writeHeldRows(writer);
}

OutputResult closeBmp(std::unique_ptr<BmpWriter> writer) {
    // The first line written makes the file as long as its header says; when no
    // line came at all, a zero row at the top does that instead, and every row
    // reads as zeros. Rows that later lines did not reach are zeros as well.
    bool written = writeHeldRows(*writer);
    if (written && writer->height > 0 && writer->rowsLeft == writer->height)
        written = writeOrReport(writer->rows.get(), 1, writer->rowStride, *writer->output.stream, writer->output.events);
    return written ? commitOutputFile(writer->output) : OutputResult::writeFailed;
}

const FormatWriter bmpFormat = formatWriterOf<BmpWriter, openBmp, writeBmpLine, closeBmp, Backup::keep>();
