// The DJP writer: header and palette at the open, one packed line per call. The file
// is written directly under its final name.
#include "writers/djp_writer.h"

#include <cstring>
#include <new>

#include "driver/file_services.h"
#include "driver/messages.h"
#include "platform/console.h"
#include "writers/byte_order.h"
#include "writers/line_packing.h"
#include "writers/writer_context.h"

namespace {

constexpr int kPaletteKindMaxBits = 8;
constexpr uint16_t kPaletteKind = 0;
constexpr uint16_t kColourKind = 24;

// The line buffer: one byte or three per pixel and 4 to spare. A line too long for
// one 64 KB block is refused with the size it would need.
std::unique_ptr<uint8_t[]> newLineBuffer(uint16_t width, bool colourKind) {
    return allocateBytes(static_cast<uint32_t>(width) * (colourKind ? 3 : 1) + 4, 1);
}

void writeLineBuffer(DjpWriter& writer) {
    fwriteOrExit(writer.lineBuffer.get(), writer.colourKind ? 3 : 1, writer.width, *writer.stream);
}

}  // namespace

std::unique_ptr<DjpWriter> openDjp(const WriterOpenArgs& args) {
    std::unique_ptr<DjpWriter> writer = allocateContext<DjpWriter>(kDjpContextSize);
    if (!writer) return nullptr;

    const int bits = args.depth;
    writer->colourKind = bits > kPaletteKindMaxBits;
    writer->width = static_cast<uint16_t>(args.width);
    writer->height = static_cast<uint16_t>(args.height);
    writer->lineBuffer = newLineBuffer(writer->width, writer->colourKind);
    if (!writer->lineBuffer) {
        releaseDjp(std::move(writer));
        return nullptr;
    }

    uint8_t* h = writer->header;
    std::memcpy(h, "DJ505J", 6);                                      // printer model
    putLe16(h + 6, writer->width);                                    // width
    putLe16(h + 8, writer->height);                                   // height
    putLe16(h + 10, writer->colourKind ? kColourKind : kPaletteKind); // pixel kind
    // The palette area holds 2^bits entries of the picture's palette; the rest, and
    // all of it when there is no palette, stays zero.
    if (!writer->colourKind && args.palette != nullptr && bits >= 1) {
        std::memcpy(h + kDjpHeaderSize, args.palette, (std::size_t{1} << bits) * 3);
    }

    writer->outputName = args.outputName;
    writer->stream = fopenOrWarn(args.outputName, "wb");
    if (!writer->stream) {
        releaseDjp(std::move(writer));
        return nullptr;
    }
    dosSetBuffer(*writer->stream, kWriterStreamBuffer);
    // The header only fills the stream buffer here; a disk that is full shows at the
    // first line that reaches it, and the stream's error state is checked at the close.
    dosWrite(h, 1, writer->colourKind ? kDjpHeaderSize : kDjpImageSize, *writer->stream);
    return writer;
}

void writeDjpLine(DjpWriter& writer, const PixelWord* line) {
    // The header gives the number of lines; a line beyond it is not written.
    if (writer.linesWritten >= writer.height) return;
    if (writer.colourKind) packRgb(writer.lineBuffer.get(), line, writer.width);
    else packIndices(writer.lineBuffer.get(), line, writer.width);
    writeLineBuffer(writer);
    ++writer.linesWritten;
}

void closeDjp(std::unique_ptr<DjpWriter> writer) {
    // A decoder that ran short of memory delivers fewer lines than announced; zero
    // lines make up the rest so the file is as long as its header says.
    if (writer->linesWritten < writer->height) {
        std::memset(writer->lineBuffer.get(), 0, static_cast<std::size_t>(writer->width) * (writer->colourKind ? 3 : 1));
        for (; writer->linesWritten < writer->height; ++writer->linesWritten) writeLineBuffer(*writer);
    }
    closeOrExit(writer->stream);
    releaseDjp(std::move(writer));
}

void releaseDjp(std::unique_ptr<DjpWriter> writer) {
    if (writer && writer->stream) dosClose(writer->stream);  // nobody to tell: the output is given up
    writer.reset();
}

void discardDjp(std::unique_ptr<DjpWriter> writer) {
    std::string name = writer->outputName;
    releaseDjp(std::move(writer));
    dosRemove(name.c_str());
}

const FormatWriter djpFormat = formatWriterOf<DjpWriter, openDjp, writeDjpLine, closeDjp, discardDjp>();
