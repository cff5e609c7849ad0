// The PNG writer without libpng: chunks written by hand, rows in stored deflate blocks.
#include "writers/png_plain_writer.h"

#include <array>
#include <cstring>
#include <string>

#include "base/file_streams.h"
#include "writers/byte_order.h"
#include "writers/png_layout.h"
#include "writers/writer_context.h"

namespace {

// The context record counts as the libpng writer's does.
constexpr uint16_t kPlainPngDosSize = 24;

// The CRC-32 of PNG chunks (the polynomial 0xEDB88320, reflected), one entry a byte.
constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = crcTable();

uint32_t crcOver(uint32_t crc, const uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// A piece of a chunk's data.
struct Piece {
    const void* data;
    std::size_t size;
};

bool put(PlainPngWriter& writer, const void* data, std::size_t size) {
    if (writer.failed) return false;
    if (size == 0) return true;
    if (!writeOrReport(data, 1, size, *writer.output.stream, writer.events)) writer.failed = true;
    return !writer.failed;
}

// One chunk: its length, type, the pieces of its data in order, its CRC.
bool putChunk(PlainPngWriter& writer, const char* type, const Piece* pieces, std::size_t count) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) length += pieces[i].size;
    uint8_t head[8];
    putBe32(head, static_cast<uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = crcOver(0xFFFFFFFFu, head + 4, 4);
    bool ok = put(writer, head, sizeof head);
    for (std::size_t i = 0; i < count; ++i) {
        crc = crcOver(crc, static_cast<const uint8_t*>(pieces[i].data), pieces[i].size);
        ok = ok && put(writer, pieces[i].data, pieces[i].size);
    }
    uint8_t tail[4];
    putBe32(tail, crc ^ 0xFFFFFFFFu);
    return ok && put(writer, tail, sizeof tail);
}

bool putChunk(PlainPngWriter& writer, const char* type, std::initializer_list<Piece> pieces) {
    return putChunk(writer, type, pieces.begin(), pieces.size());
}

// An iTXt chunk without compression, language or translated keyword; none for an
// empty text.
bool putInternationalText(PlainPngWriter& writer, const char* key, const std::string& text) {
    if (text.empty()) return true;
    static const uint8_t kFlags[5] = {0, 0, 0, 0, 0};  // keyword's end, no compression, method 0, two empty texts
    return putChunk(writer, "iTXt", {{key, std::strlen(key)}, {kFlags, sizeof kFlags}, {text.data(), text.size()}});
}

bool putChunksBeforeRows(PlainPngWriter& writer, const PngLayout& layout) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    putBe32(header + 0, static_cast<uint32_t>(layout.width));   // width
    putBe32(header + 4, static_cast<uint32_t>(layout.height));  // height
    header[8] = static_cast<uint8_t>(layout.bitDepth);          // bit depth
    header[9] = static_cast<uint8_t>(layout.colourType);        // colour type
    header[10] = 0;                                             // compression: deflate
    header[11] = 0;                                             // filter method 0
    header[12] = 0;                                             // no interlace
    bool ok = put(writer, kSignature, sizeof kSignature) && putChunk(writer, "IHDR", {{header, sizeof header}});
    if (ok && layout.hasSignificant) ok = putChunk(writer, "sBIT", {{layout.significant, 3}});
    if (ok && layout.paletteEntries > 0)
        ok = putChunk(writer, "PLTE", {{layout.palette, static_cast<std::size_t>(layout.paletteEntries) * 3}});
    if (ok && (layout.posX != 0 || layout.posY != 0)) {
        uint8_t offset[9];
        putBe32(offset + 0, static_cast<uint32_t>(layout.posX));  // x
        putBe32(offset + 4, static_cast<uint32_t>(layout.posY));  // y
        offset[8] = 0;                                            // unit: pixel
        ok = putChunk(writer, "oFFs", {{offset, sizeof offset}});
    }
    uint8_t physical[9];
    putBe32(physical + 0, layout.ppmX);  // pixels per unit, x
    putBe32(physical + 4, layout.ppmY);  // pixels per unit, y
    physical[8] = 1;                     // unit: metre
    ok = ok && putChunk(writer, "pHYs", {{physical, sizeof physical}});
    if (ok && layout.hasTime) {
        uint8_t time[7];
        putBe16(time, layout.time.year);
        time[2] = layout.time.month;
        time[3] = layout.time.day;
        time[4] = layout.time.hour;
        time[5] = layout.time.minute;
        time[6] = layout.time.second;
        ok = putChunk(writer, "tIME", {{time, sizeof time}});
    }
    ok = ok && putInternationalText(writer, "Comment", layout.comment) &&
         putInternationalText(writer, "Author", layout.author);
    if (ok && !layout.software.empty())
        ok = putChunk(writer, "tEXt", {{"Software", 9}, {layout.software.data(), layout.software.size()}});
    return ok;
}

// The stored row in the writer's rows: after the packed row and the row above.
uint8_t* storedRowOf(PlainPngWriter& writer) { return writer.rows.get() + 2 * writer.rowBytes; }

// A stored block holds at most 65535 bytes; the longest row, 65535 bytes of samples
// (a row is one block of the 64 KB rule, as in the libpng writer) and its filter
// byte, needs two.
constexpr std::size_t kStoredMost = 65535;
constexpr std::size_t kBlocksMost = 2;

// The stored row with its filter byte as the next IDAT chunk: its stored blocks,
// after the zlib header for the first row and with the Adler-32 of every row for
// the last.
bool putRow(PlainPngWriter& writer) {
    const std::size_t size = writer.rowBytes + 1;
    const uint8_t* row = storedRowOf(writer);
    for (std::size_t i = 0; i < size; ++i) {
        writer.adlerA = (writer.adlerA + row[i]) % 65521;
        writer.adlerB = (writer.adlerB + writer.adlerA) % 65521;
    }
    const bool last = writer.rowsWritten + 1 == writer.height;
    static const uint8_t kZlibHeader[2] = {0x78, 0x01};  // deflate, a 32 KB window; the fastest level and check bits
    uint8_t heads[kBlocksMost][5];
    uint8_t check[4];
    putBe32(check, (writer.adlerB << 16) | writer.adlerA);
    Piece pieces[2 * kBlocksMost + 2];
    std::size_t count = 0;
    if (writer.rowsWritten == 0) pieces[count++] = {kZlibHeader, sizeof kZlibHeader};
    for (std::size_t at = 0, block = 0; at < size && block < kBlocksMost; at += kStoredMost, ++block) {
        const std::size_t length = size - at < kStoredMost ? size - at : kStoredMost;
        uint8_t* head = heads[block];
        head[0] = last && at + length == size ? 1 : 0;     // BFINAL on the very last block; BTYPE 00, stored
        putLe16(head + 1, static_cast<uint16_t>(length));   // LEN
        putLe16(head + 3, static_cast<uint16_t>(~length));  // NLEN
        pieces[count++] = {head, sizeof heads[block]};
        pieces[count++] = {row + at, length};
    }
    if (last) pieces[count++] = {check, sizeof check};
    ++writer.rowsWritten;
    return putChunk(writer, "IDAT", pieces, count);
}

// Packs the line (zeros for none) and filters it into the stored row against the
// row above (zeros above the first row), which it then becomes.
void storeRow(PlainPngWriter& writer, const PixelWord* line) {
    uint8_t* packed = writer.rows.get();
    uint8_t* above = packed + writer.rowBytes;
    if (line != nullptr) packPngRow(writer.form, packed, line, writer.width);
    else std::memset(packed, 0, writer.rowBytes);
    filterPngRow(writer.filter, writer.bytesPerPixel, packed, above, writer.rowBytes, storedRowOf(writer),
                 storedRowOf(writer) + writer.rowBytes + 1);
    std::memcpy(above, packed, writer.rowBytes);
}

}  // namespace

std::unique_ptr<PlainPngWriter> openPlainPng(const OutputTarget& target, const RowFormat& rows,
                                             const PictureFacts& facts, EventSink events) {
    if (rows.width < 0 || rows.height < 0) return nullptr;
    std::unique_ptr<PlainPngWriter> writer = allocateContext<PlainPngWriter>(kPlainPngDosSize, events);
    if (!writer) return nullptr;
    writer->events = events;
    // A PNG has at least one pixel: an empty picture cannot be written as one.
    if (rows.width == 0 || rows.height == 0) {
        report(events, Event::writeError);
        return nullptr;
    }
    const PngLayout layout = pngLayoutOf(rows, facts);
    writer->form = layout.form;
    writer->width = rows.width;
    writer->height = rows.height;
    writer->rowBytes = pngRowBytes(layout.form, rows.width);
    writer->filter = layout.tuning.filter;
    writer->bytesPerPixel = layout.tuning.bytesPerPixel;
    // The packed row, the row above, the stored row with its filter byte and the
    // filter's trials, asked for as the one row they stand for (four of its size
    // and the trials' hold them).
    const uint32_t trials = pngFilterScratchBytes(writer->filter, writer->rowBytes) / writer->rowBytes;
    writer->rows = allocateBytes(writer->rowBytes, 1, events, 4 + trials);
    if (!writer->rows) return nullptr;
    if (!createWriterOutput(writer->output, target, facts, Backup::keep, events)) return nullptr;
    dosSetBuffer(*writer->output.stream, kWriterStreamBuffer);
    if (!putChunksBeforeRows(*writer, layout)) return nullptr;
    return writer;
}

bool writePlainPngLine(PlainPngWriter& writer, const PixelWord* line) {
    if (writer.failed) return false;
    if (writer.rowsWritten >= writer.height) return true;
    storeRow(writer, line);
    return putRow(writer);
}

bool endPlainPng(PlainPngWriter& writer) {
    // A decoder that ran short of memory delivers fewer lines than IHDR announces:
    // zero rows make up the rest.
    while (!writer.failed && writer.rowsWritten < writer.height) {
        storeRow(writer, nullptr);
        putRow(writer);
    }
    return !writer.failed && putChunk(writer, "IEND", {});
}
