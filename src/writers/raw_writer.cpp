// The raw RGB/Q0 writer: the info file, the packing of lines, and the commit of the
// temporary output.
#include "writers/raw_writer.h"

#include <cstring>

#include "driver/file_services.h"
#include "writers/line_packing.h"
#include "writers/writer_context.h"

namespace {

// The size of the context record in the DOS program: three far pointers, the
// 16-bit width and the line buffer's pointer.
constexpr uint16_t kRawWriterDosSize = 18;

// The info file beside the output, written in text mode so that every line ends in
// CR LF. Its writes are checked when it is closed: a short info file would go
// unnoticed by whoever reads the picture, so a failure ends the program as every
// other failed write does.
bool writeInfoFile(const WriterOpenArgs& args) {
    std::string infoName = args.outputName;
    replaceExtension(infoName, args.infoIpr ? "IPR" : "FAL");
    DosFilePtr info = fopenOrWarn(infoName.c_str(), "w");
    if (!info) return false;
    int width = args.width, height = args.height, x = args.posX, y = args.posY;
    if (args.infoIpr) {
        dosPrintf(*info, "  %d  %d  %d  %d\n", width, height, x, y);
    } else {
        dosPrintf(*info, "F_ALL(V1.00)\n");
        dosPrintf(*info, "%d\t%d\t%d\t%d\n", width, height, x, y);
        dosPrintf(*info, "1.00\t255\t255\t255\t0\n");
    }
    closeOrExit(info);
    return true;
}

}  // namespace

std::unique_ptr<RawWriter> openRaw(const WriterOpenArgs& args) {
    // No picture the reader accepts has a negative size; the info file would state it.
    if (args.width < 0 || args.height < 0) return nullptr;
    std::unique_ptr<RawWriter> writer = allocateContext<RawWriter>(kRawWriterDosSize);
    if (!writer) return nullptr;
    writer->width = args.width;
    writer->linesLeft = args.height;
    if (!writeInfoFile(args)) {
        releaseRaw(std::move(writer));
        return nullptr;
    }
    writer->finalName = args.outputName;
    writer->stream = createOutputFile(writer->finalName, writer->tempName);
    if (!writer->stream) {
        releaseRaw(std::move(writer));
        return nullptr;
    }
    dosSetBuffer(*writer->stream, kWriterStreamBuffer);
    writer->lineBuffer = allocateBytes(static_cast<uint32_t>(writer->width), 3);
    if (!writer->lineBuffer) {
        releaseRaw(std::move(writer));
        return nullptr;
    }
    return writer;
}

void writeRawLine(RawWriter& writer, const PixelWord* line) {
    // The index byte is left out: a dithered picture keeps the colours it had
    // before the reduction.
    packRgb(writer.lineBuffer.get(), line, writer.width);
    fwriteOrExit(writer.lineBuffer.get(), 3, static_cast<std::size_t>(writer.width), *writer.stream);
    --writer.linesLeft;
}

void closeRaw(std::unique_ptr<RawWriter> writer) {
    if (!writer) return;
    if (writer->stream && !writer->tempName.empty()) {
        // A decoder that ran short of memory delivers fewer lines than the info file
        // announces: black lines make up the rest, so the file has the size it states.
        if (writer->linesLeft > 0) std::memset(writer->lineBuffer.get(), 0, static_cast<std::size_t>(writer->width) * 3);
        for (; writer->linesLeft > 0; --writer->linesLeft)
            fwriteOrExit(writer->lineBuffer.get(), 3, static_cast<std::size_t>(writer->width), *writer->stream);
        commitOutputFile(writer->stream, writer->tempName, writer->finalName);
    }
    releaseRaw(std::move(writer));
}

void releaseRaw(std::unique_ptr<RawWriter> writer) {
    // The stream, the names and the line buffer go with the record; a stream still
    // open is closed without a word, as nobody is left to hear of its errors.
    writer.reset();
}

void discardRaw(std::unique_ptr<RawWriter> writer) {
    if (!writer) return;
    if (writer->stream) discardOutputFile(writer->stream, writer->tempName);
    releaseRaw(std::move(writer));
}

const FormatWriter rawFormat = formatWriterOf<RawWriter, openRaw, writeRawLine, closeRaw, discardRaw>();
