// The PMT and PMY writer (palette kind and colour kind, the comment behind the
// pixels): the layout of the header and its palette at the open; the lines and the
// close are the direct output's.
#include "writers/pmt_writer.h"

#include <cstring>

#include "base/file_streams.h"
#include "base/output_files.h"
#include "writers/byte_order.h"
#include "writers/writer_context.h"

namespace {

static_assert(kPmtHeaderSize + kPaletteAreaSize <= kDirectHeaderRoom);
constexpr std::size_t kAuthorSize = 18;
constexpr int kPaletteKindMaxBits = 8;
constexpr int kPmyPaletteBits = 24;  // the pixel bits PMY gives a palette picture

}  // namespace

std::unique_ptr<DirectWriter> openPmt(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                      EventSink events) {
    const int bits = rows.depth;
    std::unique_ptr<DirectWriter> writer =
        newDirectWriter(kPmtContextSize, kPmtHeaderSize, rows, target.pmy || bits > kPaletteKindMaxBits, events);
    if (!writer) return nullptr;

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
    copyPaletteArea(*writer, rows);                                       // palette kind: the palette

    if (facts.comment != nullptr && facts.comment[0] != '\0') {
        writer->comment = facts.comment;
        // The offset is a 32-bit field; pictures too large for it wrap as the field does.
        uint32_t pixelBytes = static_cast<uint32_t>(writer->width) * writer->height * (writer->colourKind ? 3u : 1u);
        putLe32(h + 0x14, pixelBytes + static_cast<uint32_t>(bytesBeforePixels(*writer)));  // comment offset
    }

    if (!openDirectOutput(*writer, target, facts, pmtFormat.backup, events)) return nullptr;
    return writer;
}

const FormatWriter pmtFormat = formatWriterOf<DirectWriter, openPmt, writeDirectLine, closeDirect, Backup::none>();
