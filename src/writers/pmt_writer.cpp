// The PMT and PMY writer: header and palette at the open, one packed line per call,
// the comment at the close. The file is written under a temporary name and
// replaces its target at the close.
#include "writers/pmt_writer.h"

#include <cstring>
#include <new>

#include "base/file_streams.h"
#include "base/output_files.h"
#include "writers/byte_order.h"
#include "writers/direct_output.h"
#include "writers/writer_context.h"

namespace {

constexpr std::size_t kPaletteOffset = 0x40;
constexpr std::size_t kAuthorSize = 18;
constexpr int kPaletteKindMaxBits = 8;
constexpr int kPmyPaletteBits = 24;  // the pixel bits PMY gives a palette picture

// The palette-kind area holds 2^bits entries of the picture's palette; the rest of
// the 256 entries, and all of them when there is no palette, stay zero.
void copyPalette(uint8_t* area, const uint8_t* palette, int bits) {
    if (palette == nullptr || bits < 1 || bits > kPaletteKindMaxBits) return;
    std::memcpy(area, palette, (std::size_t{1} << bits) * 3);
}

}  // namespace

std::unique_ptr<PmtWriter> openPmt(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events) {
    std::unique_ptr<PmtWriter> writer = allocateContext<PmtWriter>(kPmtContextSize, events);
    if (!writer) return nullptr;

    const int bits = rows.depth;
    writer->colourKind = target.pmy || bits > kPaletteKindMaxBits;
    writer->width = static_cast<uint16_t>(rows.width);
    writer->height = static_cast<uint16_t>(rows.height);
    writer->lineBuffer = newDirectLineBuffer(writer->width, writer->colourKind, events);
    if (!writer->lineBuffer) return nullptr;

    uint8_t* h = writer->header;
    h[0x00] = 'P';                                                        // magic
    h[0x01] = 'm';
    h[0x02] = static_cast<uint8_t>(bits > kPaletteKindMaxBits || !target.pmy ? bits : kPmyPaletteBits);  // pixel bits
    putLe16(h + 0x04, writer->width);                                     // width
    putLe16(h + 0x06, writer->height);                                    // height
    putLe16(h + 0x08, static_cast<uint16_t>(facts.posX));                 // x position
    putLe16(h + 0x0A, static_cast<uint16_t>(facts.posY));                 // y position
    putLe16(h + 0x0C, 0);                                                 // always 0 here
    putLe16(h + 0x10, static_cast<uint16_t>(facts.aspectX));              // aspect, horizontal
    putLe16(h + 0x12, static_cast<uint16_t>(facts.aspectY));              // aspect, vertical
    if (facts.author != nullptr) {                                        // author, no terminator when full
        std::memcpy(h + 0x18, facts.author, strnlen(facts.author, kAuthorSize));
    }
    putLe16(h + 0x2C, facts.fileTime);                                    // DOS time of the source
    putLe16(h + 0x2E, facts.fileDate);                                    // DOS date of the source
    if (!writer->colourKind) copyPalette(h + kPaletteOffset, rows.palette, bits);

    if (facts.comment != nullptr && facts.comment[0] != '\0') {
        writer->comment = facts.comment;
        // The offset is a 32-bit field; pictures too large for it wrap as the field does.
        uint32_t pixelBytes = static_cast<uint32_t>(writer->width) * writer->height * (writer->colourKind ? 3u : 1u);
        putLe32(h + 0x14, pixelBytes + (writer->colourKind ? kPmtHeaderSize : kPmtImageSize));  // comment offset
    }

    std::size_t headerSize = writer->colourKind ? kPmtHeaderSize : kPmtImageSize;
    if (!openDirectOutput(writer->output, target, facts, pmtFormat.backup, h, headerSize, events)) return nullptr;
    return writer;
}

bool writePmtLine(PmtWriter& writer, const PixelWord* line) {
    // The header has room for its height only: a line beyond it would push the
    // comment away from its offset.
    return writeDirectLine(writer, line);
}

OutputResult closePmt(std::unique_ptr<PmtWriter> writer) {
    // Missing lines are made up first, so the comment stands at its stored offset.
    bool written = padToAnnouncedHeight(*writer);
    if (written && writer->comment != nullptr)
        written = writeOrReport(writer->comment, 1, std::strlen(writer->comment) + 1, *writer->output.stream,
                                writer->output.events);
    return written ? commitOutputFile(writer->output) : OutputResult::writeFailed;
}

const FormatWriter pmtFormat = formatWriterOf<PmtWriter, openPmt, writePmtLine, closePmt, Backup::none>();
