// The PNG writer through libpng: the layout's chunks before the rows, the packing of
// rows, the end of the file and its commit; libpng's calls kept behind their jumps.
#include "writers/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/file_streams.h"
#include "base/output_files.h"
#include "writers/png_layout.h"
#include "writers/writer_context.h"

namespace {

// The context record counts as the BMP one does: the DOS program had no PNG writer,
// so it is given the size of the record it would have had, the BMP writer's.
constexpr uint16_t kPngWriterDosSize = 24;

// --- libpng's callbacks ---------------------------------------------------------

// The first failure is told once, as what it was: memory that libpng could not
// have (noMemory with the size it asked for), or libpng giving up (writeError).
// Later ones add nothing.
void tellFailure(PngWriter& writer, Event event, long size = 0) {
    writer.failed = true;
    if (writer.told) return;
    writer.told = true;
    if (event == Event::noMemory) report(writer.events, event, 1, size);
    else report(writer.events, event);
}

// libpng's own error ends the call that met it: back to its guard, with the
// context marked failed. Its text says nothing the user can act on beyond the
// write error, so it is not passed on.
[[noreturn]] void onPngError(png_structp png, png_const_charp) {
    tellFailure(*static_cast<PngWriter*>(png_get_error_ptr(png)), Event::writeError);
    png_longjmp(png, 1);
}

// Warnings concern what the writer asked for (a chunk it cannot write): none is
// expected, and none is printed.
void onPngWarning(png_structp, png_const_charp) {}

png_voidp allocateForPng(png_structp png, png_alloc_size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) tellFailure(*static_cast<PngWriter*>(png_get_mem_ptr(png)), Event::noMemory, static_cast<long>(size));
    return block;
}

void freeForPng(png_structp, png_voidp block) { std::free(block); }

// The compressed bytes go through the stream buffer. After a failed write the rest
// is dropped: the next guarded call sees the mark and gives up. Nothing may unwind
// through libpng's frames: a write that throws (a sink's copy of the bytes without
// memory for it) is a write that failed for want of memory.
void writeForPng(png_structp png, png_bytep data, std::size_t size) {
    PngWriter& writer = *static_cast<PngWriter*>(png_get_io_ptr(png));
    if (writer.failed) return;
    bool written = false;
    try {
        written = writeOrReport(data, 1, size, *writer.output.stream, writer.output.events);
    } catch (...) {
        tellFailure(writer, Event::noMemory, static_cast<long>(size));
        return;
    }
    if (!written) {
        // The stream's write told it already.
        writer.failed = true;
        writer.told = true;
    }
}

// The stream is flushed at the commit, and checked there.
void flushForPng(png_structp) {}

// --- The chunks before the rows ---------------------------------------------------

// The layout in libpng's records, made before the guarded call so that nothing with
// a destructor lives in a frame a long jump crosses (the texts point into the
// layout, which the caller keeps).
struct PngHeader {
    const PngLayout* layout = nullptr;
    png_color palette[256] = {};
    png_color_8 significant = {};
    png_time time = {};
    png_text texts[3] = {};
    int textCount = 0;
};

void addText(PngHeader& header, int compression, const char* key, const std::string& text) {
    if (text.empty()) return;
    png_text& entry = header.texts[header.textCount++];
    entry.compression = compression;
    entry.key = const_cast<char*>(key);
    entry.text = const_cast<char*>(text.c_str());
    entry.text_length = text.size();
    entry.lang = const_cast<char*>("");
    entry.lang_key = const_cast<char*>("");
}

PngHeader pngHeaderOf(const PngLayout& layout) {
    PngHeader header;
    header.layout = &layout;
    for (int i = 0; i < layout.paletteEntries; ++i)
        header.palette[i] = {layout.palette[i * 3], layout.palette[i * 3 + 1], layout.palette[i * 3 + 2]};
    header.significant.red = layout.significant[0];
    header.significant.green = layout.significant[1];
    header.significant.blue = layout.significant[2];
    header.time.year = layout.time.year;
    header.time.month = layout.time.month;
    header.time.day = layout.time.day;
    header.time.hour = layout.time.hour;
    header.time.minute = layout.time.minute;
    header.time.second = layout.time.second;
    addText(header, PNG_ITXT_COMPRESSION_NONE, "Comment", layout.comment);
    addText(header, PNG_ITXT_COMPRESSION_NONE, "Author", layout.author);
    addText(header, PNG_TEXT_COMPRESSION_NONE, "Software", layout.software);
    return header;
}

// Sets every chunk before the rows, writes them and sets the row compression; false
// when libpng gave up (the context is marked failed then).
bool startPngFile(PngWriter& writer, const PngHeader& header) {
    png_structp png = writer.png;
    png_infop info = writer.info;
    const PngLayout& layout = *header.layout;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &writer, writeForPng, flushForPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bitDepth, layout.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.paletteEntries > 0) png_set_PLTE(png, info, header.palette, layout.paletteEntries);
    if (layout.hasSignificant) png_set_sBIT(png, info, &header.significant);
    png_set_pHYs(png, info, layout.ppmX, layout.ppmY, PNG_RESOLUTION_METER);
    if (layout.posX != 0 || layout.posY != 0) png_set_oFFs(png, info, layout.posX, layout.posY, PNG_OFFSET_PIXEL);
    if (layout.hasTime) png_set_tIME(png, info, &header.time);
    if (header.textCount > 0) png_set_text(png, info, header.texts, header.textCount);
    png_write_info(png, info);
    return !writer.failed;
}

// --- The rows ---------------------------------------------------------------------

// IDAT chunks hold this much of the zlib stream (the last one the rest).
constexpr uint32_t kIdatBytes = 32768;

// One chunk through libpng, which adds its length, type and CRC.
bool writeChunk(PngWriter& writer, const char* type, const uint8_t* data, std::size_t size) {
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_write_chunk(writer.png, reinterpret_cast<png_const_bytep>(type), data, size);
    return !writer.failed;
}

// The deflate's put: its bytes gathered into IDAT chunks of kIdatBytes.
bool takeDeflated(void* user, const uint8_t* data, std::size_t size) {
    PngWriter& writer = *static_cast<PngWriter*>(user);
    while (size > 0 && !writer.failed) {
        const std::size_t taken = std::min<std::size_t>(size, kIdatBytes - writer.chunkBytes);
        std::memcpy(writer.chunk.get() + writer.chunkBytes, data, taken);
        writer.chunkBytes += static_cast<uint32_t>(taken);
        data += taken;
        size -= taken;
        if (writer.chunkBytes == kIdatBytes && writeChunk(writer, "IDAT", writer.chunk.get(), kIdatBytes))
            writer.chunkBytes = 0;
    }
    return !writer.failed;
}

// A failure of the deflate has been told, by the deflate or by the write it made.
bool deflateFailed(PngWriter& writer) {
    writer.failed = true;
    writer.told = true;
    return false;
}

// The packed row to the deflate, which filters it.
bool writePngRow(PngWriter& writer) {
    return pngDeflateRow(*writer.deflate, writer.lineBuffer.get()) ? !writer.failed : deflateFailed(writer);
}

bool endPngFile(PngWriter& writer) {
    if (!pngDeflateEnd(*writer.deflate)) return deflateFailed(writer);
    if (writer.failed) return false;
    writer.deflate.reset();
    if (writer.chunkBytes > 0 && !writeChunk(writer, "IDAT", writer.chunk.get(), writer.chunkBytes)) return false;
    writer.chunkBytes = 0;
    return writeChunk(writer, "IEND", nullptr, 0);
}

}  // namespace

PngWriter::~PngWriter() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
}

std::unique_ptr<PngWriter> openPng(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events) {
    if (rows.width < 0 || rows.height < 0) return nullptr;
    std::unique_ptr<PngWriter> writer = allocateContext<PngWriter>(kPngWriterDosSize, events);
    if (!writer) return nullptr;
    writer->events = events;
    // A PNG has at least one pixel: an empty picture cannot be written as one.
    if (rows.width == 0 || rows.height == 0) {
        tellFailure(*writer, Event::writeError);
        return nullptr;
    }
    const PngLayout layout = pngLayoutOf(rows, facts);
    writer->form = layout.form;
    writer->width = rows.width;
    writer->rowsLeft = rows.height;
    writer->rowBytes = pngRowBytes(writer->form, writer->width);
    writer->lineBuffer = allocateBytes(writer->rowBytes, 1, events);
    if (!writer->lineBuffer) return nullptr;
    writer->chunk = allocateBytes(kIdatBytes, 1, events);
    if (!writer->chunk) return nullptr;
    const PngHeader header = pngHeaderOf(layout);

    writer->png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, writer.get(), onPngError, onPngWarning,
                                            writer.get(), allocateForPng, freeForPng);
    if (writer->png != nullptr) writer->info = png_create_info_struct(writer->png);
    if (writer->info == nullptr) {
        tellFailure(*writer, Event::noMemory, static_cast<long>(sizeof(PngWriter)));
        return nullptr;
    }
    if (!createWriterOutput(writer->output, target, facts, pngFormat.backup, events)) return nullptr;
    dosSetBuffer(*writer->output.stream, kWriterStreamBuffer);
    if (!startPngFile(*writer, header)) return nullptr;
    writer->deflate = openPngDeflate(layout.tuning, writer->rowBytes, rows.height, target.pngThreads,
                                     takeDeflated, writer.get(), events);
    if (!writer->deflate) return nullptr;
    return writer;
}

bool writePngLine(PngWriter& writer, const PixelWord* line) {
    if (writer.failed) return false;
    if (writer.rowsLeft <= 0) return true;
    packPngRow(writer.form, writer.lineBuffer.get(), line, writer.width);
    --writer.rowsLeft;
    return writePngRow(writer);
}

bool endPng(PngWriter& writer) {
    if (writer.failed) return false;
    // A decoder that ran short of memory delivers fewer lines than IHDR
    // announces: zero rows make up the rest, as libpng needs every row.
    const bool written =
        writeZeroRows(writer.lineBuffer.get(), writer.rowBytes, writer.rowsLeft, [&writer] { return writePngRow(writer); });
    writer.rowsLeft = 0;
    return written && endPngFile(writer);
}

OutputResult closePng(std::unique_ptr<PngWriter> writer) {
    return endPng(*writer) ? commitOutputFile(writer->output) : OutputResult::writeFailed;
}

const FormatWriter pngFormat = formatWriterOf<PngWriter, openPng, writePngLine, closePng, Backup::keep>();
