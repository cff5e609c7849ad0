// The DJP writer (kind 0 with its palette, kind 24): the layout of the header at
// the open; the lines and the close are the direct output's.
#include "writers/djp_writer.h"

#include <cstring>

#include "base/output_files.h"
#include "writers/byte_order.h"
#include "writers/writer_context.h"

namespace {

static_assert(kDjpHeaderSize + kPaletteAreaSize <= kDirectHeaderRoom);
constexpr int kPaletteKindMaxBits = 8;
constexpr uint16_t kPaletteKind = 0;
constexpr uint16_t kColourKind = 24;

}  // namespace

std::unique_ptr<DirectWriter> openDjp(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                      EventSink events) {
    std::unique_ptr<DirectWriter> writer =
        newDirectWriter(kDjpContextSize, kDjpHeaderSize, rows, rows.depth > kPaletteKindMaxBits, events);
    if (!writer) return nullptr;

    uint8_t* h = writer->header;
    std::memcpy(h, "DJ505J", 6);                                      // printer model
    putLe16(h + 6, writer->width);                                    // width
    putLe16(h + 8, writer->height);                                   // height
    putLe16(h + 10, writer->colourKind ? kColourKind : kPaletteKind); // pixel kind
    copyPaletteArea(*writer, rows);                                   // kind 0: the palette

    if (!openDirectOutput(*writer, target, facts, djpFormat.backup, events)) return nullptr;
    return writer;
}

const FormatWriter djpFormat = formatWriterOf<DirectWriter, openDjp, writeDirectLine, closeDirect, Backup::none>();
