// The PNG writer: the form of a picture, the chunks before the rows, the packing of
// rows, the end of the file and its commit; libpng's calls kept behind their jumps.
#include "writers/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/file_services.h"
#include "base/line_packing.h"
#include "base/sjis_utf8.h"
#include "writers/writer_context.h"

#ifndef TOVIX_PROGRAM_VERSION
#define TOVIX_PROGRAM_VERSION "0"
#endif

namespace {

// The context record counts as the BMP one does: the DOS program had no PNG writer,
// so it is given the size of the record it would have had, the BMP writer's.
constexpr uint16_t kPngWriterDosSize = 24;

// The forms of a row.
enum PngForm : int16_t { kPngIndexed4 = 1, kPngIndexed8, kPngGrey4, kPngGrey8, kPngRgb };

// How the rows are compressed, chosen by measurement on the pictures of the corpus
// and of the benchmark (the figures are in the commit that chose these):
//
//   palette and grey rows   no filter, deflate level 6: libpng's own choice for
//                           them and the smallest files on the corpus, where
//                           adaptive filtering made them a sixth larger
//   RGB, a flat picture     no filter, level 1, memory level 4: deflate's fastest
//                           matching finds the runs and the line above by itself
//                           (the Up filter makes the files a third smaller and the
//                           conversion a fifth to two fifths slower); sliding the
//                           window is a third of deflate's time at level 1, and the
//                           smaller hash takes a quarter off the whole conversion
//                           of a large picture, for the same size
//   RGB, a busy picture     the Up filter and Huffman coding alone: in a photo the
//                           matching finds next to nothing, so the files are smaller
//                           than at level 1 (and than libpng's default) and made in
//                           three quarters of the time; on the corpus's fuller pictures
//                           matching saves nothing either
//
// A picture is busy when its PIC file needed at least kBusyBitsPerPixel bits a pixel
// of the output: the PIC coding is itself a measure of the runs and repetitions a
// picture has, and it is known before the first row, when deflate must be set up.
struct PngTuning {
    int filters;   // the PNG_FILTER_ flag of the one filter every row gets
    int level;     // the deflate level
    int strategy;  // the deflate strategy
    int memLevel;  // the deflate memory level: the hash has 2^(memLevel + 7) entries
};

constexpr long kBusyBitsPerPixel = 4;

PngTuning tuningOf(int16_t form, long codedBytes, int32_t width, int32_t height) {
    if (form != kPngRgb) return {PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, 8};
    long long pixels = static_cast<long long>(width) * height;
    bool busy = codedBytes > 0 && static_cast<long long>(codedBytes) * 8 >= pixels * kBusyBitsPerPixel;
    return busy ? PngTuning{PNG_FILTER_UP, 1, Z_HUFFMAN_ONLY, 8} : PngTuning{PNG_FILTER_NONE, 1, Z_DEFAULT_STRATEGY, 4};
}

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

// What the chunks say, made before the guarded call so that nothing with a
// destructor lives in a frame a long jump crosses.
struct PngHeader {
    int16_t form = 0;
    int32_t width = 0, height = 0;
    png_color palette[256] = {};
    int paletteEntries = 0;
    png_color_8 significant = {};
    bool hasSignificant = false;
    uint32_t ppmX = 0, ppmY = 0;
    int32_t posX = 0, posY = 0;
    png_time time = {};
    bool hasTime = false;
    png_text texts[3] = {};
    int textCount = 0;
    PngTuning tuning = {};
};

// The input's DOS date and time (local time) as the UTC moment tIME holds; false
// for a date that names no day.
bool pngTimeOf(uint16_t date, uint16_t time, png_time& out) {
    std::tm local = dosStampParts(date, time);
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) return false;
    std::time_t moment = std::mktime(&local);
    std::tm utc{};
    if (moment == static_cast<std::time_t>(-1) || ::gmtime_r(&moment, &utc) == nullptr) return false;
    out.year = static_cast<png_uint_16>(utc.tm_year + 1900);
    out.month = static_cast<png_byte>(utc.tm_mon + 1);
    out.day = static_cast<png_byte>(utc.tm_mday);
    out.hour = static_cast<png_byte>(utc.tm_hour);
    out.minute = static_cast<png_byte>(utc.tm_min);
    out.second = static_cast<png_byte>(utc.tm_sec);
    return true;
}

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

// Sets every chunk before the rows, writes them and sets the row compression; false
// when libpng gave up (the context is marked failed then).
bool startPngFile(PngWriter& writer, const PngHeader& header) {
    png_structp png = writer.png;
    png_infop info = writer.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &writer, writeForPng, flushForPng);
    int bitDepth = header.form == kPngIndexed4 || header.form == kPngGrey4 ? 4 : 8;
    int colourType = header.form == kPngRgb                                   ? PNG_COLOR_TYPE_RGB
                     : header.form == kPngGrey4 || header.form == kPngGrey8 ? PNG_COLOR_TYPE_GRAY
                                                                              : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, static_cast<png_uint_32>(header.width), static_cast<png_uint_32>(header.height), bitDepth,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (header.paletteEntries > 0) png_set_PLTE(png, info, header.palette, header.paletteEntries);
    if (header.hasSignificant) png_set_sBIT(png, info, &header.significant);
    png_set_pHYs(png, info, header.ppmX, header.ppmY, PNG_RESOLUTION_METER);
    if (header.posX != 0 || header.posY != 0) png_set_oFFs(png, info, header.posX, header.posY, PNG_OFFSET_PIXEL);
    if (header.hasTime) png_set_tIME(png, info, &header.time);
    if (header.textCount > 0) png_set_text(png, info, header.texts, header.textCount);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, header.tuning.filters);
    png_set_compression_level(png, header.tuning.level);
    png_set_compression_strategy(png, header.tuning.strategy);
    png_set_compression_mem_level(png, header.tuning.memLevel);
    png_write_info(png, info);
    return !writer.failed;
}

bool writePngRow(PngWriter& writer) {
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_write_row(writer.png, writer.lineBuffer.get());
    return !writer.failed;
}

bool endPngFile(PngWriter& writer) {
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_write_end(writer.png, nullptr);
    return !writer.failed;
}

int16_t formOf(const RowFormat& rows) {
    if (clampedDepth(rows) == 4) return rows.palette != nullptr ? kPngIndexed4 : kPngGrey4;
    if (clampedDepth(rows) == 8) return rows.palette != nullptr ? kPngIndexed8 : kPngGrey8;
    return kPngRgb;
}

uint32_t rowBytesOf(int16_t form, int16_t width) {
    uint32_t pixels = static_cast<uint32_t>(width);
    if (form == kPngIndexed4 || form == kPngGrey4) return (pixels + 1) / 2;
    return form == kPngRgb ? pixels * 3 : pixels;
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
    writer->form = formOf(rows);
    writer->width = rows.width;
    writer->rowsLeft = rows.height;
    writer->lineBuffer = allocateBytes(rowBytesOf(writer->form, writer->width), 1, events);
    if (!writer->lineBuffer) return nullptr;

    PngHeader header;
    header.form = writer->form;
    header.width = rows.width;
    header.height = rows.height;
    if (writer->form == kPngIndexed4 || writer->form == kPngIndexed8) {
        header.paletteEntries = writer->form == kPngIndexed4 ? 16 : 256;
        for (int i = 0; i < header.paletteEntries; ++i)
            header.palette[i] = {rows.palette[i * 3], rows.palette[i * 3 + 1], rows.palette[i * 3 + 2]};
    }
    if (writer->form == kPngRgb && (rows.colourBits[0] < 8 || rows.colourBits[1] < 8 || rows.colourBits[2] < 8)) {
        header.hasSignificant = true;
        header.significant.red = rows.colourBits[0];
        header.significant.green = rows.colourBits[1];
        header.significant.blue = rows.colourBits[2];
    }
    header.ppmX = static_cast<uint32_t>(pixelsPerMetre(facts.dpiX));
    header.ppmY = static_cast<uint32_t>(pixelsPerMetre(facts.dpiY));
    header.posX = facts.posX;
    header.posY = facts.posY;
    header.hasTime = facts.fileDate != 0 && pngTimeOf(facts.fileDate, facts.fileTime, header.time);
    const std::string comment = facts.comment != nullptr ? utf8FromSjis(facts.comment) : std::string();
    const std::string author = facts.author != nullptr ? utf8FromSjis(facts.author) : std::string();
    const std::string software = "Tovix " TOVIX_PROGRAM_VERSION;
    addText(header, PNG_ITXT_COMPRESSION_NONE, "Comment", comment);
    addText(header, PNG_ITXT_COMPRESSION_NONE, "Author", author);
    addText(header, PNG_TEXT_COMPRESSION_NONE, "Software", software);
    header.tuning = tuningOf(writer->form, facts.codedBytes, rows.width, rows.height);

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
    return writer;
}

bool writePngLine(PngWriter& writer, const PixelWord* line) {
    if (writer.failed) return false;
    if (writer.rowsLeft <= 0) return true;
    uint8_t* out = writer.lineBuffer.get();
    switch (writer.form) {
    case kPngIndexed4:
    case kPngGrey4:
        // The low nibble of an odd width's last byte stands for no pixel and is 0.
        packNibbles(out, line, writer.width, writer.width);
        break;
    case kPngIndexed8:
    case kPngGrey8:
        packIndices(out, line, writer.width);
        break;
    default:
        packRgb(out, line, writer.width);
        break;
    }
    --writer.rowsLeft;
    return writePngRow(writer);
}

bool endPng(PngWriter& writer) {
    if (writer.failed) return false;
    // A decoder that ran short of memory delivers fewer lines than IHDR
    // announces: zero rows make up the rest, as libpng needs every row.
    if (writer.rowsLeft > 0) std::memset(writer.lineBuffer.get(), 0, rowBytesOf(writer.form, writer.width));
    bool written = true;
    for (; written && writer.rowsLeft > 0; --writer.rowsLeft) written = writePngRow(writer);
    return written && endPngFile(writer);
}

OutputResult closePng(std::unique_ptr<PngWriter> writer) {
    return endPng(*writer) ? commitOutputFile(writer->output) : OutputResult::writeFailed;
}

const FormatWriter pngFormat = formatWriterOf<PngWriter, openPng, writePngLine, closePng, Backup::keep>();
