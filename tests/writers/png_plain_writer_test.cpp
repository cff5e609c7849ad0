// The PNG writer without libpng against the libpng writer, both into memory: for
// every form, odd widths and width 1, sBIT, oFFs (negative too), tIME, the texts,
// the Up filter of flat RGB pictures and the adaptive filters of busy ones, rows that
// never came and a row of two stored blocks, the two files have the same chunks but IDAT and the same rows once
// inflated and unfiltered; and a write refused anywhere is told once and fails.
#include "writers/png_plain_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory_output.h"
#include "support/byte_fields.h"
#include "support/event_log.h"
#include "writers/png_writer.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

struct Chunk {
    std::string type;
    std::string data;
    bool operator==(const Chunk&) const = default;
};

uint32_t be32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Paeth's predictor as PNG defines it.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The chunks of a PNG file, each CRC checked; the IDAT data joined into one chunk
// of the rows, inflated and unfiltered (every filter type; bpp bytes to a pixel).
std::vector<Chunk> chunksOf(const std::string& file, uint32_t rowBytes, uint32_t bpp) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string deflated;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(file, at);
        Chunk chunk{file.substr(at + 4, 4), file.substr(at + 8, length)};
        const std::string typed = file.substr(at + 4, 4 + length);
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())),
                  be32(file, at + 8 + length)) << chunk.type;
        at += 12 + length;
        if (chunk.type != "IDAT") chunks.push_back(chunk);
        else if (deflated.empty()) chunks.push_back({"rows", ""});
        if (chunk.type == "IDAT") deflated += chunk.data;
    }
    std::string raw(1 << 22, '\0');
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(deflated.data()),
                         deflated.size()), Z_OK);
    raw.resize(size);
    std::string rows, above(rowBytes, '\0');
    for (std::size_t at = 0; at + rowBytes + 1 <= raw.size(); at += rowBytes + 1) {
        std::string row = raw.substr(at + 1, rowBytes);
        const int filter = raw[at];
        EXPECT_TRUE(filter >= 0 && filter <= 4) << "filter " << filter;
        for (uint32_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? static_cast<uint8_t>(row[i - bpp]) : 0;
            const int b = static_cast<uint8_t>(above[i]);
            const int c = i >= bpp ? static_cast<uint8_t>(above[i - bpp]) : 0;
            const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
            row[i] = static_cast<char>(static_cast<uint8_t>(row[i]) + predicted);
        }
        rows += row;
        above = row;
    }
    EXPECT_EQ(raw.size() % (rowBytes + 1), 0u);
    for (Chunk& chunk : chunks)
        if (chunk.type == "rows") chunk.data = rows;
    return chunks;
}

struct PlainCase {
    const char* name;
    int16_t depth;
    bool palette;
    int16_t width, height;
    int lines;            // lines handed on (fewer than the height: rows that never came)
    uint8_t bits;         // colour bits of red, green and blue
    int16_t posX, posY;
    const char* comment;  // Shift-JIS
    const char* author;
    uint16_t fileDate;    // 0: no tIME
    long codedBytes;      // many: busy, the Up filter
};

const PlainCase kCases[] = {
    {"indexed 4, odd width", 4, true, 13, 5, 5, 8, 0, 0, nullptr, nullptr, 0, 0},
    {"indexed 8, position and texts", 8, true, 16, 6, 6, 8, 3, 4, "\x83\x65\x83\x58\x83\x67 comment", "an author",
     0, 0},
    {"grey 4, width 1", 4, false, 1, 4, 4, 8, 0, 0, nullptr, nullptr, 0, 0},
    {"grey 8", 8, false, 9, 3, 3, 8, 0, 0, "", "", 0, 0},
    {"RGB 15 bits, flat, negative position", 15, false, 24, 10, 10, 5, -2, -7, "c", nullptr, 0, 10},
    {"RGB 24 bits, busy, with a date", 24, false, 24, 10, 10, 8, 0, 0, nullptr, nullptr, 0x5A21, 100000},
    {"RGB 12 bits, busy, rows that never came", 12, false, 16, 9, 4, 4, 0, 0, nullptr, nullptr, 0, 100000},
    // 65535 bytes of samples, the most a row may have, and the filter byte.
    {"RGB, a row of two stored blocks", 24, false, 21845, 2, 2, 8, 0, 0, nullptr, nullptr, 0, 0},
};

// Writes the case with the plain writer into memory: the file, or "" on a failure.
std::string plainFile(const PlainCase& c, const WriterSetup& args) {
    std::unique_ptr<PlainPngWriter> writer = openTyped<openPlainPng>(args);
    if (!writer) return "";
    for (int y = 0; y < c.lines; ++y)
        if (!writePlainPngLine(*writer, testLine(c.width, y, c.palette ? (c.depth == 4 ? 16 : 256) : 256).data()))
            return "";
    if (!endPlainPng(*writer) || commitOutputFile(writer->output) != OutputResult::done) return "";
    return "ok";
}

std::string libpngFile(const PlainCase& c, const WriterSetup& args) {
    std::unique_ptr<PngWriter> writer = openTyped<openPng>(args);
    if (!writer) return "";
    for (int y = 0; y < c.lines; ++y)
        if (!writePngLine(*writer, testLine(c.width, y, c.palette ? (c.depth == 4 ? 16 : 256) : 256).data()))
            return "";
    return closePng(std::move(writer)) == OutputResult::done ? "ok" : "";
}

struct CaseSetup {
    std::vector<uint8_t> palette;
    WriterSetup args;
    MemoryOutput memory;
    OutputSink sink;

    explicit CaseSetup(const PlainCase& c, EventSink events = {}) : palette(testPalette(256)) {
        sink = memoryOutputSink(memory);
        args.target.name = "OUT.PNG";
        args.target.sink = &sink;
        args.rows.depth = c.depth;
        args.rows.width = c.width;
        args.rows.height = c.height;
        args.rows.palette = c.palette ? palette.data() : nullptr;
        for (uint8_t& bits : args.rows.colourBits) bits = c.bits;
        args.facts.posX = c.posX;
        args.facts.posY = c.posY;
        args.facts.dpiX = 90;
        args.facts.dpiY = 130;
        args.facts.comment = c.comment;
        args.facts.author = c.author;
        args.facts.fileDate = c.fileDate;
        args.facts.fileTime = 0x6000;
        args.facts.codedBytes = c.codedBytes;
        args.events = events;
    }
    CaseSetup(const CaseSetup&) = delete;
    std::string file() const { return memory.committed.count("OUT.PNG") ? memory.committed.at("OUT.PNG") : ""; }
};

uint32_t rowBytesOf(const PlainCase& c) {
    if (c.depth == 4) return (static_cast<uint32_t>(c.width) + 1) / 2;
    return c.depth == 8 ? c.width : c.width * 3u;
}

TEST(PlainPngWriter, WritesTheChunksAndRowsOfTheLibpngWriter) {
    for (const PlainCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CaseSetup plain(c), libpng(c);
        ASSERT_EQ(plainFile(c, plain.args), "ok");
        ASSERT_EQ(libpngFile(c, libpng.args), "ok");
        const uint32_t bpp = c.depth > 8 ? 3 : 1;
        const std::vector<Chunk> plainChunks = chunksOf(plain.file(), rowBytesOf(c), bpp);
        const std::vector<Chunk> libpngChunks = chunksOf(libpng.file(), rowBytesOf(c), bpp);
        std::vector<std::string> types;
        for (const Chunk& chunk : plainChunks) types.push_back(chunk.type);
        EXPECT_EQ(plainChunks, libpngChunks) << ::testing::PrintToString(types);
        // Each case shows what it names: the chunks it is there for.
        auto has = [&](const char* type) {
            for (const Chunk& chunk : libpngChunks)
                if (chunk.type == type) return true;
            return false;
        };
        EXPECT_EQ(has("sBIT"), c.bits < 8);
        EXPECT_EQ(has("oFFs"), c.posX != 0 || c.posY != 0);
        EXPECT_EQ(has("tIME"), c.fileDate != 0);
        EXPECT_EQ(has("iTXt"), c.comment != nullptr && *c.comment != '\0');
    }
}

// The sink refuses the first byte, one in the middle and the last: the failure is
// told once (writeError) and the writer gives up.
TEST(PlainPngWriter, AWriteRefusedAnywhereIsToldOnceAndFails) {
    const PlainCase& c = kCases[1];
    CaseSetup whole(c);
    ASSERT_EQ(plainFile(c, whole.args), "ok");
    const uint64_t bytes = whole.memory.taken;
    for (uint64_t failing : {uint64_t{1}, bytes / 2, bytes}) {
        SCOPED_TRACE("byte " + std::to_string(failing) + " of " + std::to_string(bytes));
        EventLog log;
        CaseSetup setup(c, log.sink());
        setup.memory.room = failing - 1;
        EXPECT_EQ(plainFile(c, setup.args), "");
        EXPECT_EQ(log.kinds(), std::vector<Event>{Event::writeError});
        EXPECT_TRUE(setup.memory.committed.empty());
    }
}

// A picture of no pixels has no PNG form.
TEST(PlainPngWriter, RefusesAnEmptyPicture) {
    PlainCase c = kCases[0];
    c.width = 0;
    EventLog log;
    CaseSetup setup(c, log.sink());
    EXPECT_EQ(openTyped<openPlainPng>(setup.args), nullptr);
    EXPECT_EQ(log.kinds(), std::vector<Event>{Event::writeError});
}

}  // namespace
