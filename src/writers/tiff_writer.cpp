// The TIFF writer (II or MM; 16 and 256 colours with a colour map or grey, 24-bit
// RGB): the header with its fixed directory laid out in the byte order chosen at
// the open, the packing of 4-, 8- and 24-bit lines, and the commit of the temporary
// output.
#include "writers/tiff_writer.h"

#include <cstring>

#include "base/file_streams.h"
#include "base/line_packing.h"
#include "base/output_files.h"
#include "writers/byte_order.h"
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
constexpr uint32_t kDirectoryOffset = 8;    // the entry count, the entries, the next directory's offset
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kRgbValueArea = 222;     // 24-bit: BitsPerSample, Min/MaxSampleValue
constexpr uint32_t kMinSampleValues = 228;  // 24-bit: three zeros
constexpr uint32_t kMaxSampleValues = 234;  // 24-bit: three 255s
constexpr uint32_t kResolutionArea = 240;   // XResolution, then YResolution at 248
constexpr uint32_t kYResolution = 248;
constexpr uint32_t kColourMap = 256;
constexpr uint32_t kPlainPixels = 256;       // 24-bit and palette-less pictures
constexpr uint32_t kPixelsAfter16Map = 512;  // the 96-byte map padded to 512
constexpr uint32_t kPixelsAfter256Map = 1792;

// The palette-depth files state 75 dots per inch whatever the picture's aspect.
constexpr uint32_t kPaletteDpi = 75;

// The put helpers of one byte order, chosen once at the open: II stores the low
// byte first, MM the high byte first.
struct ByteOrder {
    void (*put16)(uint8_t* p, uint16_t value);
    void (*put32)(uint8_t* p, uint32_t value);
};
constexpr ByteOrder kIntelOrder{putLe16, putLe32};
constexpr ByteOrder kMotorolaOrder{putBe16, putBe32};

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values
};

// A SHORT of count 1 sits in the first two bytes of the value field with two zero
// bytes after it; everything else fills the field with a 32-bit value or offset.
void putEntry(uint8_t* p, const ByteOrder& order, const TiffEntry& entry) {
    order.put16(p, entry.tag);
    order.put16(p + 2, entry.type);
    order.put32(p + 4, entry.count);
    if (entry.type == kShort && entry.count == 1) order.put16(p + 8, static_cast<uint16_t>(entry.value));
    else order.put32(p + 8, entry.value);
}

// Where the pixels begin: after the colour map of a palette picture, else after the
// resolution.
uint32_t pixelOffset(int16_t depth, bool hasPalette) {
    if (depth == 24 || !hasPalette) return kPlainPixels;
    return depth == 4 ? kPixelsAfter16Map : kPixelsAfter256Map;
}

// The directory of a picture, in ascending tag order; gives the entry count.
int buildDirectory(TiffEntry* entries, int16_t depth, int32_t width, int16_t height, bool bigEndian,
                   bool hasPalette) {
    bool rgb = depth == 24;
    bool newSubfileType = !bigEndian && depth != 4;
    bool colourMap = !rgb && hasPalette;
    uint32_t photometric = rgb ? 2 : (hasPalette ? 3 : 1);
    uint32_t maxSample = (1u << (rgb ? 8 : depth)) - 1;

    int n = 0;
    if (newSubfileType) entries[n++] = {254, kLong, 1, 0};
    entries[n++] = {256, kShort, 1, static_cast<uint32_t>(width)};           // ImageWidth
    entries[n++] = {257, kShort, 1, static_cast<uint32_t>(height)};          // ImageLength
    entries[n++] = rgb ? TiffEntry{258, kShort, 3, kRgbValueArea}
                       : TiffEntry{258, kShort, 1, static_cast<uint32_t>(depth)};  // BitsPerSample
    entries[n++] = {259, kShort, 1, 1};                                      // Compression: none
    entries[n++] = {262, kShort, 1, photometric};                            // PhotometricInterpretation
    entries[n++] = {266, kShort, 1, 1};                                      // FillOrder
    entries[n++] = {273, kLong, 1, pixelOffset(depth, hasPalette)};          // StripOffsets
    entries[n++] = {277, kShort, 1, rgb ? 3u : 1u};                          // SamplesPerPixel
    entries[n++] = rgb ? TiffEntry{280, kShort, 3, kMinSampleValues} : TiffEntry{280, kShort, 1, 0};
    entries[n++] = rgb ? TiffEntry{281, kShort, 3, kMaxSampleValues} : TiffEntry{281, kShort, 1, maxSample};
    entries[n++] = {282, kRational, 1, kResolutionArea};                    // XResolution
    entries[n++] = {283, kRational, 1, kYResolution};                       // YResolution
    entries[n++] = {284, kShort, 1, 1};                                      // PlanarConfiguration: contiguous
    entries[n++] = {296, kShort, 1, 2};                                      // ResolutionUnit: inch
    if (colourMap) entries[n++] = {320, kShort, 3u << depth, kColourMap};    // ColorMap
    return n;
}

// Everything before the pixels, laid out in one block in the byte order of the
// target and written in one call; false when it could not be written.
bool writeTiffHeader(DosFile& stream, const TiffWriter& writer, const OutputTarget& target, const RowFormat& rows,
                     const PictureFacts& facts, const EventSink& events) {
    const bool bigEndian = target.tiffMotorola;
    const ByteOrder& order = bigEndian ? kMotorolaOrder : kIntelOrder;
    const bool hasPalette = rows.palette != nullptr;
    uint8_t header[kPixelsAfter256Map] = {};

    header[0] = header[1] = bigEndian ? 0x4D : 0x49;  // "MM" or "II"
    order.put16(header + 2, 42);
    order.put32(header + 4, kDirectoryOffset);

    TiffEntry entries[16];
    int count = buildDirectory(entries, writer.depth, writer.width, rows.height, bigEndian, hasPalette);
    uint8_t* p = header + kDirectoryOffset;
    order.put16(p, static_cast<uint16_t>(count));
    p += 2;
    for (int i = 0; i < count; ++i, p += kEntrySize) putEntry(p, order, entries[i]);
    // The next directory's offset, 0, follows the entries.
    const uint32_t directoryEnd = static_cast<uint32_t>(p - header) + 4;

    uint32_t valueArea = writer.depth == 24 ? kRgbValueArea : kResolutionArea;
    if (directoryEnd > valueArea) report(events, Event::tiffHeader);

    uint32_t dpiX = kPaletteDpi, dpiY = kPaletteDpi;
    if (writer.depth == 24) {
        for (int i = 0; i < 3; ++i) order.put16(header + kRgbValueArea + 2 * i, 8);        // BitsPerSample
        for (int i = 0; i < 3; ++i) order.put16(header + kMinSampleValues + 2 * i, 0);     // MinSampleValue
        for (int i = 0; i < 3; ++i) order.put16(header + kMaxSampleValues + 2 * i, 255);   // MaxSampleValue
        dpiX = static_cast<uint32_t>(facts.dpiX);
        dpiY = static_cast<uint32_t>(facts.dpiY);
    }
    order.put32(header + kResolutionArea, dpiX);
    order.put32(header + kResolutionArea + 4, 1);
    order.put32(header + kYResolution, dpiY);
    order.put32(header + kYResolution + 4, 1);

    if (writer.depth != 24 && hasPalette) {
        // The 16-colour map is followed by zeros up to the pixels at 512.
        int colours = 1 << writer.depth;
        uint8_t* map = header + kColourMap;
        for (int component = 0; component < 3; ++component)
            for (int i = 0; i < colours; ++i, map += 2)
                order.put16(map, static_cast<uint16_t>(rows.palette[i * 3 + component] * 257));
    }
    const uint32_t size = pixelOffset(writer.depth, hasPalette);
    return dosWrite(header, 1, size, stream) == size;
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
    // The strip is as long as ImageLength says.
    TiffWriter& w = *writer;
    std::size_t lineBytes = static_cast<std::size_t>(w.width) * (w.depth == 24 ? 3 : 1);
    bool written = writeZeroRows(w.lineBuffer.get(), lineBytes, w.linesLeft, [&w] { return storeLine(w); });
    return written ? commitOutputFile(w.output) : OutputResult::writeFailed;
}

const FormatWriter tiffFormat = formatWriterOf<TiffWriter, openTiff, writeTiffLine, closeTiff, Backup::keep>();
