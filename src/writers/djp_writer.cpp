// The DJP writer: header and palette at the open, one packed line per call. The file
// is written directly under its final name.
#include "writers/djp_writer.h"

#include <cstring>
#include <new>

#include "driver/file_services.h"
#include "driver/messages.h"
#include "platform/console.h"
#include "writers/byte_order.h"

namespace {

constexpr std::size_t kStreamBufferSize = 24576;
constexpr int kPaletteKindMaxBits = 8;
constexpr uint16_t kPaletteKind = 0;
constexpr uint16_t kColourKind = 24;

// The context, counted against the 64 KB rule like any other block.
std::unique_ptr<DjpWriter> newContext() {
    if (!allocationAllowed(1, kDjpContextSize)) {
        warnNoMemory(1, kDjpContextSize);
        return nullptr;
    }
    std::unique_ptr<DjpWriter> writer(new (std::nothrow) DjpWriter);
    if (!writer) warnNoMemory(1, kDjpContextSize);
    return writer;
}

// The line buffer: one byte or three per pixel and 4 to spare. A line too long for
// one 64 KB block is refused with the size it would need, where a 16-bit sum would
// have wrapped to a small buffer.
std::unique_ptr<uint8_t[]> newLineBuffer(uint16_t width, bool colourKind) {
    uint32_t bytes = static_cast<uint32_t>(width) * (colourKind ? 3 : 1) + 4;
    if (bytes > 0xFFFF) {
        say(msg::noMemory, static_cast<int>(bytes), 1);
        return nullptr;
    }
    return callocOrWarn<uint8_t>(static_cast<uint16_t>(bytes), 1);
}

void writeLineBuffer(DjpWriter& writer) {
    fwriteOrExit(writer.lineBuffer.get(), writer.colourKind ? 3 : 1, writer.width, *writer.stream);
}

}  // namespace

std::unique_ptr<DjpWriter> openDjp(const WriterOpenArgs& args) {
    std::unique_ptr<DjpWriter> writer = newContext();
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
    dosSetBuffer(*writer->stream, kStreamBufferSize);
    // The header only fills the stream buffer here; a disk that is full shows at the
    // first line that reaches it, and the stream's error state is checked at the close.
    dosWrite(h, 1, writer->colourKind ? kDjpHeaderSize : kDjpImageSize, *writer->stream);
    return writer;
}

void writeDjpLine(DjpWriter& writer, const PixelWord* line) {
    // The header gives the number of lines; a line beyond it is not written.
    if (writer.linesWritten >= writer.height) return;
    uint8_t* out = writer.lineBuffer.get();
    if (writer.colourKind) {
        for (uint16_t x = 0; x < writer.width; ++x) {
            *out++ = redOf(line[x]);
            *out++ = greenOf(line[x]);
            *out++ = blueOf(line[x]);
        }
    } else {
        for (uint16_t x = 0; x < writer.width; ++x) *out++ = indexOf(line[x]);
    }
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

namespace {

DjpWriter* contextOf(void* context) { return static_cast<DjpWriter*>(context); }

void* openRow(const WriterOpenArgs& args) { return openDjp(args).release(); }
void lineRow(void* context, const PixelWord* line) { writeDjpLine(*contextOf(context), line); }
void closeRow(void* context) { closeDjp(std::unique_ptr<DjpWriter>(contextOf(context))); }
void discardRow(void* context) { discardDjp(std::unique_ptr<DjpWriter>(contextOf(context))); }
DosFile* streamRow(void* context) { return contextOf(context)->stream.get(); }

}  // namespace

const FormatWriter djpFormat{openRow, lineRow, closeRow, discardRow, streamRow};
