// The PNG rows' zlib stream in strips: pictures of one, two and many strips, odd
// widths and heights, each filter and deflate of the layout, deflated with none,
// one and many threads, give the same bytes, a zlib stream whose rows unfilter to
// the samples handed in; a put that fails stops the stream; and the PNG writer's
// files are the same byte for byte with one thread and many.
#include "writers/png_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/temp_dir.h"
#include "writers/png_writer.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

bool gather(void* user, const uint8_t* data, std::size_t size) {
    static_cast<std::string*>(user)->append(reinterpret_cast<const char*>(data), size);
    return true;
}

// Samples of a picture that has flat runs, edges and noise, the same every time.
std::vector<uint8_t> samplesOf(uint32_t rowBytes, int32_t height) {
    std::vector<uint8_t> samples(static_cast<std::size_t>(rowBytes) * height);
    uint32_t seed = 7;
    for (int32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < rowBytes; ++x) {
            seed = seed * 1103515245u + 12345u;
            const bool noisy = (x / 16 + y / 8) % 3 == 0;
            samples[static_cast<std::size_t>(y) * rowBytes + x] =
                static_cast<uint8_t>(noisy ? seed >> 16 : (x / 24 + y / 5) * 37);
        }
    return samples;
}

// The stream of the rows with the settings and threads, or "" when it failed.
std::string streamOf(const PngDeflateSettings& settings, uint32_t rowBytes, int32_t height,
                     const std::vector<uint8_t>& samples, int threads, int* started = nullptr) {
    std::string stream;
    PngDeflatePtr deflate = openPngDeflate(settings, rowBytes, height, threads, gather, &stream, EventSink{});
    if (!deflate) return "";
    if (started != nullptr) *started = pngDeflateThreads(*deflate);
    for (int32_t y = 0; y < height; ++y)
        if (!pngDeflateRow(*deflate, samples.data() + static_cast<std::size_t>(y) * rowBytes)) return "";
    return pngDeflateEnd(*deflate) ? stream : "";
}

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The stream inflated (its header and Adler-32 checked by zlib) and its rows
// unfiltered; the filter types seen go into types.
std::vector<uint8_t> rowsOf(const std::string& stream, uint32_t rowBytes, int32_t height, uint32_t bpp,
                            std::vector<int>& types) {
    std::vector<uint8_t> raw((rowBytes + 1u) * static_cast<std::size_t>(height) + 1);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size()), Z_OK);
    EXPECT_EQ(size, (rowBytes + 1u) * static_cast<std::size_t>(height));
    std::vector<uint8_t> rows(static_cast<std::size_t>(rowBytes) * height), above(rowBytes, 0);
    for (int32_t y = 0; y < height && (rowBytes + 1u) * (y + 1u) <= size; ++y) {
        const uint8_t* stored = raw.data() + (rowBytes + 1u) * y;
        uint8_t* row = rows.data() + static_cast<std::size_t>(rowBytes) * y;
        types.push_back(stored[0]);
        for (uint32_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
            const int predicted = stored[0] == 1 ? a : stored[0] == 2 ? b : stored[0] == 4 ? paeth(a, b, c) : 0;
            row[i] = static_cast<uint8_t>(stored[1 + i] + predicted);
        }
        above.assign(row, row + rowBytes);
    }
    return rows;
}

struct Kind {
    const char* name;
    PngDeflateSettings settings;
    uint32_t bpp;
};

PngDeflateSettings settingsOf(PngFilterChoice filter, bool bestOfTwo, uint32_t bpp) {
    PngDeflateSettings settings;
    settings.filter = filter;
    settings.bytesPerPixel = bpp;
    settings.bestOfTwo = bestOfTwo;
    return settings;
}

// The layout's three: palette rows unfiltered, flat RGB with Up and dictionaries,
// busy RGB with the adaptive filter and two tries a strip.
const Kind kKinds[] = {
    {"none", settingsOf(PngFilterChoice::none, false, 1), 1},
    {"up", settingsOf(PngFilterChoice::up, false, 3), 3},
    {"adaptive, best of two", settingsOf(PngFilterChoice::adaptive, true, 3), 3},
};

struct Shape {
    uint32_t rowBytes;
    int32_t height;
    int32_t stripRows;  // one strip, two, many; a last strip of fewer rows
};

const Shape kShapes[] = {
    {1, 1, 1},       // one row, one byte
    {7, 5, 5},       // one strip
    {21, 9, 8},      // two strips, the last of one row
    {39, 37, 3},     // many strips, odd sizes; strips far below a dictionary's 32 KB
    {3001, 50, 7},   // many strips of some 21 KB: dictionaries of two strips
    {12001, 23, 4},  // strips of 48 KB, more than a dictionary
};

TEST(PngDeflate, EveryNumberOfThreadsGivesTheSameStreamOfTheRows) {
    for (const Kind& kind : kKinds)
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(shape.rowBytes) + " x " +
                         std::to_string(shape.height) + " in strips of " + std::to_string(shape.stripRows));
            PngDeflateSettings settings = kind.settings;
            settings.stripRows = shape.stripRows;
            const std::vector<uint8_t> samples = samplesOf(shape.rowBytes, shape.height);
            const std::string alone = streamOf(settings, shape.rowBytes, shape.height, samples, 1);
            ASSERT_FALSE(alone.empty());
            std::vector<int> types;
            EXPECT_EQ(rowsOf(alone, shape.rowBytes, shape.height, kind.bpp, types), samples);
            const int strips = (shape.height + shape.stripRows - 1) / shape.stripRows;
            for (int threads : {0, 2, 3, 8}) {
                SCOPED_TRACE("threads " + std::to_string(threads));
                int started = -1;
                EXPECT_EQ(streamOf(settings, shape.rowBytes, shape.height, samples, threads, &started), alone);
                // As many as asked, no more than there are strips; none for one.
                if (threads > 1) {
                    EXPECT_EQ(started, strips == 1 ? 0 : std::min(threads, strips));
                }
            }
            // The filters the kind stands for.
            for (int type : types) {
                if (kind.settings.filter == PngFilterChoice::none) {
                    EXPECT_EQ(type, 0);
                }
                if (kind.settings.filter == PngFilterChoice::up) {
                    EXPECT_EQ(type, 2);
                }
            }
        }
}

// The adaptive choice takes the lightest filter of each row: a first row that is a
// ramp Sub (Paeth ties with it there, the row above being zeros), the same row again
// Up, a row of small values below it none.
TEST(PngDeflate, TheAdaptiveFilterTakesTheLightestOfEachRow) {
    const uint32_t rowBytes = 30;
    std::vector<uint8_t> samples(rowBytes * 3);
    for (uint32_t x = 0; x < rowBytes; ++x) {
        samples[x] = static_cast<uint8_t>(x * 5);             // a ramp
        samples[rowBytes + x] = samples[x];                   // the same again
        samples[2 * rowBytes + x] = static_cast<uint8_t>(x % 2);  // small values
    }
    PngDeflateSettings settings = kKinds[2].settings;
    const std::string stream = streamOf(settings, rowBytes, 3, samples, 1);
    std::vector<int> types;
    EXPECT_EQ(rowsOf(stream, rowBytes, 3, 3, types), samples);
    EXPECT_EQ(types, (std::vector<int>{1, 2, 0}));
}

// A put that refuses stops the stream: the row or the end that met it fails, and
// nothing more is put.
TEST(PngDeflate, APutThatFailsStopsTheStream) {
    struct Refusing {
        int calls = 0;
        int refuseAt = 0;
    };
    auto refuse = [](void* user, const uint8_t*, std::size_t) {
        Refusing& refusing = *static_cast<Refusing*>(user);
        return ++refusing.calls < refusing.refuseAt;
    };
    const std::vector<uint8_t> samples = samplesOf(101, 40);
    for (int threads : {1, 4})
        for (int refuseAt : {1, 3, 12}) {  // the header, a strip, the check (10 strips: 12 puts)
            SCOPED_TRACE(std::to_string(threads) + " threads, put " + std::to_string(refuseAt) + " refused");
            PngDeflateSettings settings = kKinds[1].settings;
            settings.stripRows = 4;
            Refusing refusing{0, refuseAt};
            PngDeflatePtr deflate = openPngDeflate(settings, 101, 40, threads, refuse, &refusing, EventSink{});
            ASSERT_NE(deflate, nullptr);
            bool ok = true;
            for (int32_t y = 0; y < 40 && ok; ++y) ok = pngDeflateRow(*deflate, samples.data() + 101 * y);
            ok = ok && pngDeflateEnd(*deflate);
            EXPECT_FALSE(ok);
            EXPECT_EQ(refusing.calls, refuseAt);
        }
}

// The PNG writer's file of a picture of many strips, flat and busy, is the same with
// the caller's thread alone and with many, and libpng reads its pixels.
TEST(PngDeflate, ThePngWritersFilesAreTheSameWithOneThreadAndMany) {
    const int16_t width = 301, height = 457;  // 904 bytes a row: 145 rows a strip (64 KB: 73), 4 (7) strips
    std::vector<std::vector<PixelWord>> lines;
    uint32_t seed = 3;
    for (int y = 0; y < height; ++y) {
        std::vector<PixelWord> line(width);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            line[x] = (x / 40 + y / 30) % 2 == 0 ? 0x102030u * ((x / 50) % 5) : seed >> 8 & 0xFFFFFF;
        }
        lines.push_back(line);
    }
    for (long codedBytes : {1000L, 1000000L}) {  // flat, busy
        SCOPED_TRACE(codedBytes);
        std::vector<std::string> files;
        for (int threads : {1, 0, 2, 8}) {
            TempDir dir;
            const std::string path = dir.file("OUT.PNG");
            WriterSetup args;
            args.target.name = path.c_str();
            args.target.pngThreads = threads;
            args.rows.depth = 24;
            args.rows.width = width;
            args.rows.height = height;
            args.facts.codedBytes = codedBytes;
            std::unique_ptr<PngWriter> writer = openTyped<openPng>(args);
            ASSERT_NE(writer, nullptr);
            for (const std::vector<PixelWord>& line : lines) ASSERT_TRUE(writePngLine(*writer, line.data()));
            ASSERT_EQ(closePng(std::move(writer)), OutputResult::done);
            files.push_back(dir.read("OUT.PNG"));
            const PngFile png = readPngFile(path);
            ASSERT_TRUE(png.ok) << png.error;
            std::vector<uint8_t> expected;
            for (const std::vector<PixelWord>& line : lines)
                for (PixelWord p : line) expected.insert(expected.end(), {redOf(p), greenOf(p), blueOf(p)});
            EXPECT_EQ(png.samples, expected);
        }
        for (const std::string& file : files) EXPECT_EQ(file, files[0]);
    }
}

}  // namespace
