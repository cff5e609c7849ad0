// The TIFF writer: header with its fixed directory, the packing of 4-, 8- and
// 24-bit lines, and the commit of the temporary output.
#include "writers/tiff_writer.h"

#include <cstring>

#include "base/file_streams.h"
#include "base/line_packing.h"
#include "base/output_files.h"
#include "writers/writer_context.h"

namespace {

// The size of the context record in the DOS program: three far pointers, two
// 16-bit numbers and the line buffer's pointer.
constexpr uint16_t kTiffWriterDosSize = 20;

// Field types of directory entries.
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;

// Where the parts of the file begin.
constexpr int16_t kRgbValueArea = 222;      // 24-bit: BitsPerSample, Min/MaxSampleValue
constexpr uint32_t kMinSampleValues = 228;  // 24-bit: three zeros
constexpr uint32_t kMaxSampleValues = 234;  // 24-bit: three 255s
constexpr int16_t kResolutionArea = 240;    // XResolution, then YResolution at 248
constexpr uint32_t kYResolution = 248;
constexpr uint32_t kColourMap = 256;
constexpr uint32_t kPlainPixels = 256;       // 24-bit and palette-less pictures
constexpr uint32_t kPixelsAfter16Map = 512;  // the 96-byte map padded to 512
constexpr uint32_t kPixelsAfter256Map = 1792;
constexpr int kPaddingAfter16Map = 160;

// The palette-depth files state 75 dots per inch whatever the picture's aspect.
constexpr uint32_t kPaletteDpi = 75;

// The header being written: the byte order chosen for it, the bytes put since the
// order was set, and whether a byte of it could not be written (an output in a
// sink refuses at once; a file shows a full disk later, at a line or at the
// commit).
struct TiffHeaderWriter {
    DosFile& stream;
    bool bigEndian = false;
    int16_t headerByteCount = 0;
    bool failed = false;
};

void putByte(TiffHeaderWriter& header, uint8_t value) {
    if (dosWrite(&value, 1, 1, header.stream) != 1) header.failed = true;
    ++header.headerByteCount;
}

void put16(TiffHeaderWriter& header, uint16_t value) {
    uint8_t high = static_cast<uint8_t>(value >> 8);
    uint8_t low = static_cast<uint8_t>(value);
    putByte(header, header.bigEndian ? high : low);
    putByte(header, header.bigEndian ? low : high);
}

// A 32-bit value as two 16-bit halves: the low half first for II, the high half
// first for MM.
void put32(TiffHeaderWriter& header, uint32_t value) {
    uint16_t high = static_cast<uint16_t>(value >> 16);
    uint16_t low = static_cast<uint16_t>(value);
    put16(header, header.bigEndian ? high : low);
    put16(header, header.bigEndian ? low : high);
}

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values
};

// A SHORT of count 1 sits in the first two bytes of the value field with two zero
// bytes after it; everything else fills the field with a 32-bit value or offset.
void putEntry(TiffHeaderWriter& header, const TiffEntry& entry) {
    put16(header, entry.tag);
    put16(header, entry.type);
    put32(header, entry.count);
    if (entry.type == kShort && entry.count == 1) {
        put16(header, static_cast<uint16_t>(entry.value));
        put16(header, 0);
    } else {
        put32(header, entry.value);
    }
}

// The directory of a picture, in ascending tag order; gives the entry count.
int buildDirectory(TiffEntry* entries, int16_t depth, int32_t width, int16_t height, bool bigEndian,
                   bool hasPalette) {
    bool rgb = depth == 24;
    bool newSubfileType = !bigEndian && depth != 4;
    bool colourMap = !rgb && hasPalette;
    uint32_t stripOffset = kPlainPixels;
    if (colourMap) stripOffset = depth == 4 ? kPixelsAfter16Map : kPixelsAfter256Map;
    uint32_t photometric = rgb ? 2 : (hasPalette ? 3 : 1);
    uint32_t maxSample = (1u << (rgb ? 8 : depth)) - 1;

    int n = 0;
    if (newSubfileType) entries[n++] = {254, kLong, 1, 0};
    entries[n++] = {256, kShort, 1, static_cast<uint32_t>(width)};           // ImageWidth
    entries[n++] = {257, kShort, 1, static_cast<uint32_t>(height)};          // ImageLength
    entries[n++] = rgb ? TiffEntry{258, kShort, 3, static_cast<uint32_t>(kRgbValueArea)}
                       : TiffEntry{258, kShort, 1, static_cast<uint32_t>(depth)};  // BitsPerSample
    entries[n++] = {259, kShort, 1, 1};                                      // Compression: none
    entries[n++] = {262, kShort, 1, photometric};                            // PhotometricInterpretation
    entries[n++] = {266, kShort, 1, 1};                                      // FillOrder
    entries[n++] = {273, kLong, 1, stripOffset};                             // StripOffsets
    entries[n++] = {277, kShort, 1, rgb ? 3u : 1u};                          // SamplesPerPixel
    entries[n++] = rgb ? TiffEntry{280, kShort, 3, kMinSampleValues} : TiffEntry{280, kShort, 1, 0};
    entries[n++] = rgb ? TiffEntry{281, kShort, 3, kMaxSampleValues} : TiffEntry{281, kShort, 1, maxSample};
    entries[n++] = {282, kRational, 1, static_cast<uint32_t>(kResolutionArea)};  // XResolution
    entries[n++] = {283, kRational, 1, kYResolution};                            // YResolution
    entries[n++] = {284, kShort, 1, 1};                                      // PlanarConfiguration: contiguous
    entries[n++] = {296, kShort, 1, 2};                                      // ResolutionUnit: inch
    if (colourMap) entries[n++] = {320, kShort, 3u << depth, kColourMap};    // ColorMap
    return n;
}

// Everything before the pixels, front to back; false when it could not be written.
bool writeTiffHeader(DosFile& stream, const TiffWriter& writer, const OutputTarget& target, const RowFormat& rows,
                     const PictureFacts& facts, const EventSink& events) {
    TiffHeaderWriter header{stream};
    header.headerByteCount = 0;
    header.bigEndian = target.tiffMotorola;
    bool hasPalette = rows.palette != nullptr;

    uint8_t mark = header.bigEndian ? 0x4D : 0x49;  // "MM" or "II"
    putByte(header, mark);
    putByte(header, mark);
    put16(header, 42);
    put32(header, 8);  // the directory follows at once

    TiffEntry entries[16];
    int count = buildDirectory(entries, writer.depth, writer.width, rows.height, header.bigEndian, hasPalette);
    put16(header, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) putEntry(header, entries[i]);
    put32(header, 0);  // no further directory

    int16_t valueArea = writer.depth == 24 ? kRgbValueArea : kResolutionArea;
    if (header.headerByteCount > valueArea) report(events, Event::tiffHeader);
    while (header.headerByteCount < valueArea) putByte(header, 0);

    uint32_t dpiX = kPaletteDpi, dpiY = kPaletteDpi;
    if (writer.depth == 24) {
        for (int i = 0; i < 3; ++i) put16(header, 8);    // BitsPerSample
        for (int i = 0; i < 3; ++i) put16(header, 0);    // MinSampleValue
        for (int i = 0; i < 3; ++i) put16(header, 255);  // MaxSampleValue
        dpiX = static_cast<uint32_t>(facts.dpiX);
        dpiY = static_cast<uint32_t>(facts.dpiY);
    }
    put32(header, dpiX);
    put32(header, 1);
    put32(header, dpiY);
    put32(header, 1);

    if (writer.depth != 24 && hasPalette) {
        int colours = 1 << writer.depth;
        for (int component = 0; component < 3; ++component)
            for (int i = 0; i < colours; ++i) put16(header, static_cast<uint16_t>(rows.palette[i * 3 + component] * 257));
        if (writer.depth == 4)
            for (int i = 0; i < kPaddingAfter16Map; ++i) putByte(header, 0);
    }
    return !header.failed;
}

}  // namespace

std::unique_ptr<TiffWriter> openTiff(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                     EventSink events) {
    // No picture the reader accepts has a negative size; such a request would only
    // make a header that contradicts its pixels.
    if (rows.width < 0 || rows.height < 0) return nullptr;
    std::unique_ptr<TiffWriter> writer = allocateContext<TiffWriter>(kTiffWriterDosSize, events);
    if (!writer) return nullptr;
    // Only 16 and 256 colours have a palette form; every deeper picture is RGB.
    writer->depth = clampedDepth(rows);

    writer->linesLeft = rows.height;
    writer->sourceWidth = rows.width;
    writer->width = rows.width;
    if (writer->depth == 4 && writer->width % 2 != 0) {
        report(events, Event::tiffOddWidth);
        writer->width += 1;
    }

    if (!createWriterOutput(writer->output, target, facts, tiffFormat.backup, events)) return nullptr;
    dosSetBuffer(*writer->output.stream, streamBufferFor(uint64_t{3} * static_cast<uint64_t>(rows.width) * static_cast<uint64_t>(rows.height)));
    if (!writeTiffHeader(*writer->output.stream, *writer, target, rows, facts, events)) {
        report(events, Event::writeError);
        return nullptr;
    }

    writer->lineBuffer = allocateBytes(static_cast<uint16_t>(writer->width), writer->depth == 24 ? 3 : 1, events);
    if (!writer->lineBuffer) return nullptr;
    return writer;
}

namespace {

// Appends the packed line to the strip; false when the write failed.
bool storeLine(TiffWriter& writer) {
    std::size_t items = static_cast<std::size_t>(writer.depth == 4 ? writer.width / 2 : writer.width);
    return writeOrReport(writer.lineBuffer.get(), writer.depth == 24 ? 3 : 1, items, *writer.output.stream,
                         writer.output.events);
}

}  // namespace

bool writeTiffLine(TiffWriter& writer, const PixelWord* line) {
    uint8_t* out = writer.lineBuffer.get();
    switch (writer.depth) {
    case 4:
        // The column added to make an odd width even has no pixel word behind it:
        // its nibble is 0.
        packNibbles(out, line, writer.width, writer.sourceWidth);
        break;
    case 8:
        packIndices(out, line, writer.width);
        break;
    default:
        packRgb(out, line, writer.width);
        break;
    }
    --writer.linesLeft;
    return storeLine(writer);
}

OutputResult closeTiff(std::unique_ptr<TiffWriter> writer) {
    // A decoder that ran short of memory delivers fewer lines than the header
    // announces: zero lines make up the rest, so the strip is as long as
    // ImageLength says.
    std::size_t lineBytes = static_cast<std::size_t>(writer->width) * (writer->depth == 24 ? 3 : 1);
    if (writer->linesLeft > 0) std::memset(writer->lineBuffer.get(), 0, lineBytes);
    bool written = true;
    for (; written && writer->linesLeft > 0; --writer->linesLeft) written = storeLine(*writer);
    return written ? commitOutputFile(writer->output) : OutputResult::writeFailed;
}

const FormatWriter tiffFormat = formatWriterOf<TiffWriter, openTiff, writeTiffLine, closeTiff, Backup::keep>();
