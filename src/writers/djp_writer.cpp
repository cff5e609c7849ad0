// The DJP writer: header and palette at the open, one packed line per call. The file
// is written under a temporary name and replaces its target at the close.
#include "writers/djp_writer.h"

#include <cstring>
#include <new>

#include "base/output_files.h"
#include "writers/byte_order.h"
#include "writers/direct_output.h"
#include "writers/writer_context.h"

namespace {

constexpr int kPaletteKindMaxBits = 8;
constexpr uint16_t kPaletteKind = 0;
constexpr uint16_t kColourKind = 24;

}  // namespace

std::unique_ptr<DjpWriter> openDjp(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events) {
    std::unique_ptr<DjpWriter> writer = allocateContext<DjpWriter>(kDjpContextSize, events);
    if (!writer) return nullptr;

    const int bits = rows.depth;
    writer->colourKind = bits > kPaletteKindMaxBits;
    writer->width = static_cast<uint16_t>(rows.width);
    writer->height = static_cast<uint16_t>(rows.height);
    writer->lineBuffer = newDirectLineBuffer(writer->width, writer->colourKind, events);
    if (!writer->lineBuffer) return nullptr;

    uint8_t* h = writer->header;
    std::memcpy(h, "DJ505J", 6);                                      // printer model
    putLe16(h + 6, writer->width);                                    // width
    putLe16(h + 8, writer->height);                                   // height
    putLe16(h + 10, writer->colourKind ? kColourKind : kPaletteKind); // pixel kind
    // The palette area holds 2^bits entries of the picture's palette; the rest, and
    // all of it when there is no palette, stays zero.
    if (!writer->colourKind && rows.palette != nullptr && bits >= 1) {
        std::memcpy(h + kDjpHeaderSize, rows.palette, (std::size_t{1} << bits) * 3);
    }

    std::size_t headerSize = writer->colourKind ? kDjpHeaderSize : kDjpImageSize;
    if (!openDirectOutput(writer->output, target, facts, djpFormat.backup, h, headerSize, events)) return nullptr;
    return writer;
}

bool writeDjpLine(DjpWriter& writer, const PixelWord* line) {
    // The header gives the number of lines; a line beyond it is not written.
    return writeDirectLine(writer, line);
}

OutputResult closeDjp(std::unique_ptr<DjpWriter> writer) {
    return padToAnnouncedHeight(*writer) ? commitOutputFile(writer->output) : OutputResult::writeFailed;
}

const FormatWriter djpFormat = formatWriterOf<DjpWriter, openDjp, writeDjpLine, closeDjp, Backup::none>();
