// The PNG writer, through its own operations and read back with libpng: the three
// forms and their bit depths, odd widths and width 1, the palette, the chunks it
// writes (sBIT, pHYs, oFFs, tIME, the texts), pictures that get fewer or more lines
// than their height, and its failures: no memory, a full disk, an empty picture,
// a discard, each leaving the target as it was and no temporary file behind.
#include "writers/png_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "support/event_log.h"
#include "support/png_file.h"
#include "support/refuse_one.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

WriterSetup argsFor(const std::string& path, int16_t depth, int16_t width, int16_t height,
                    const std::vector<uint8_t>* palette, EventLog& log) {
    WriterSetup args;
    args.target.name = path.c_str();
    args.rows.depth = depth;
    args.rows.width = width;
    args.rows.height = height;
    args.rows.palette = palette != nullptr ? palette->data() : nullptr;
    args.events = log.sink();
    return args;
}

// Opens, hands on `lines` test lines and closes; the result of the close, or
// refused when the open gave nothing.
OutputResult writePng(const WriterSetup& args, int lines, int colours = 256) {
    std::unique_ptr<PngWriter> writer = openTyped<openPng>(args);
    if (!writer) return OutputResult::refused;
    for (int y = 0; y < lines; ++y)
        if (!writePngLine(*writer, testLine(args.rows.width, y, colours).data())) {
            writer.reset();
            return OutputResult::writeFailed;
        }
    return closePng(std::move(writer));
}

struct FormCase {
    int16_t depth;   // clampedDepth as the driver gives it
    bool palette;
    int16_t width;
    int bitDepth;    // what IHDR must say
    int colourType;
};

// Every form at even and odd widths and at width 1: the samples are the index of
// each pixel word (a 4-bit index unpacked), its red, green and blue at 24 bits.
TEST(PngWriter, EveryFormHoldsThePixelsWritten) {
    const FormCase cases[] = {
        {24, false, 7, 8, 2}, {24, false, 1, 8, 2}, {24, false, 64, 8, 2},
        {8, true, 7, 8, 3},   {8, true, 1, 8, 3},   {8, false, 5, 8, 0},
        {4, true, 7, 4, 3},   {4, true, 1, 4, 3},   {4, true, 8, 4, 3},
        {4, false, 9, 4, 0},  {4, false, 1, 4, 0},  {12, false, 3, 8, 2},
    };
    const int height = 5;
    for (const FormCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + (c.palette ? " palette" : "") + " width " +
                     std::to_string(c.width));
        TempDir dir;
        EventLog log;
        const int colours = c.depth <= 8 ? 1 << c.depth : 256;
        const std::vector<uint8_t> palette = testPalette(colours);
        const std::string path = dir.file("OUT.PNG");
        ASSERT_EQ(writePng(argsFor(path, c.depth, c.width, height, c.palette ? &palette : nullptr, log), height, colours),
                  OutputResult::done);
        EXPECT_TRUE(log.events().empty());
        const PngFile png = readPngFile(path);
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.error, "");
        EXPECT_EQ(png.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(png.height, static_cast<uint32_t>(height));
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        EXPECT_EQ(png.colourType, c.colourType);
        EXPECT_EQ(png.palette, c.palette ? palette : std::vector<uint8_t>());
        std::vector<uint8_t> samples;
        for (int y = 0; y < height; ++y)
            for (PixelWord p : testLine(c.width, y, colours)) {
                if (c.depth > 8) samples.insert(samples.end(), {redOf(p), greenOf(p), blueOf(p)});
                else samples.push_back(indexOf(p));
            }
        EXPECT_EQ(png.samples, samples);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT.PNG"});
    }
}

// A palette-less picture shows the grey ramp of BMP and TIFF: index * 17 at 4 bits,
// the index itself at 8.
TEST(PngWriter, PalettePicturesWithoutAPaletteAreTheGreysOfTheirIndices) {
    for (int16_t depth : {int16_t{4}, int16_t{8}}) {
        SCOPED_TRACE(depth);
        TempDir dir;
        EventLog log;
        const std::string path = dir.file("OUT.PNG");
        ASSERT_EQ(writePng(argsFor(path, depth, 16, 2, nullptr, log), 2, 1 << depth), OutputResult::done);
        const PngFile png = readPngFile(path);
        ASSERT_TRUE(png.ok) << png.error;
        for (int x = 0; x < 16; ++x) {
            uint8_t index = indexOf(testLine(16, 1, 1 << depth)[static_cast<std::size_t>(x)]);
            uint8_t grey = static_cast<uint8_t>(depth == 4 ? index * 17 : index);
            EXPECT_EQ(png.rgb[(16 + x) * 3u], grey) << x;
            EXPECT_EQ(png.rgb[(16 + x) * 3u + 2], grey) << x;
        }
    }
}

struct BitsCase {
    int16_t depth;
    uint8_t bits[3];
    bool written;
};

// sBIT says what the driver gives for an RGB picture whose coding has fewer bits;
// 24-bit colours and palette forms get none.
TEST(PngWriter, SignificantBitsComeWithRgbOfFewerBits) {
    const BitsCase cases[] = {
        {24, {4, 4, 4}, true}, {24, {5, 5, 5}, true}, {24, {6, 6, 6}, true}, {24, {5, 6, 5}, true},
        {24, {8, 8, 8}, false}, {8, {5, 5, 5}, false}, {4, {4, 4, 4}, false},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " bits " + std::to_string(c.bits[0]) +
                     std::to_string(c.bits[1]) + std::to_string(c.bits[2]));
        TempDir dir;
        EventLog log;
        const std::vector<uint8_t> palette = testPalette(256);
        const std::string path = dir.file("OUT.PNG");
        WriterSetup args = argsFor(path, c.depth, 4, 2, c.depth <= 8 ? &palette : nullptr, log);
        for (int i = 0; i < 3; ++i) args.rows.colourBits[i] = c.bits[i];
        ASSERT_EQ(writePng(args, 2, c.depth <= 8 ? 1 << c.depth : 256), OutputResult::done);
        const PngFile png = readPngFile(path);
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.hasSignificantBits, c.written);
        if (c.written) {
            EXPECT_EQ(png.significantBits[0], c.bits[0]);
            EXPECT_EQ(png.significantBits[1], c.bits[1]);
            EXPECT_EQ(png.significantBits[2], c.bits[2]);
        }
    }
}

// pHYs carries the BMP's pixels per metre; oFFs the position, only when it is not
// (0, 0).
TEST(PngWriter, ResolutionAndPosition) {
    struct Case {
        int32_t dpiX, dpiY;
        int16_t posX, posY;
    };
    for (const Case& c : {Case{90, 130, 0, 0}, Case{100, 100, 271, 11}, Case{50, 100, 0, 255}, Case{100, 100, -2, 3}}) {
        SCOPED_TRACE(std::to_string(c.posX) + "," + std::to_string(c.posY));
        TempDir dir;
        EventLog log;
        const std::string path = dir.file("OUT.PNG");
        WriterSetup args = argsFor(path, 24, 3, 2, nullptr, log);
        args.facts.dpiX = c.dpiX;
        args.facts.dpiY = c.dpiY;
        args.facts.posX = c.posX;
        args.facts.posY = c.posY;
        ASSERT_EQ(writePng(args, 2), OutputResult::done);
        const PngFile png = readPngFile(path);
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_TRUE(png.hasPhysical);
        EXPECT_EQ(png.pixelsPerUnitX, static_cast<uint32_t>(c.dpiX * 40));
        EXPECT_EQ(png.pixelsPerUnitY, static_cast<uint32_t>(c.dpiY * 40));
        EXPECT_EQ(png.physicalUnit, 1);  // metre
        EXPECT_EQ(png.hasOffset, c.posX != 0 || c.posY != 0);
        if (png.hasOffset) {
            EXPECT_EQ(png.offsetX, c.posX);
            EXPECT_EQ(png.offsetY, c.posY);
            EXPECT_EQ(png.offsetUnit, 0);  // pixels
        }
    }
}

// The comment and the author come as Shift-JIS and leave as UTF-8 in iTXt, the
// double-byte characters (one with 0x5C as its second byte) and the half-width
// katakana alike; Software names the program.
TEST(PngWriter, CommentAndAuthorAreUtf8) {
    const std::string comment = "夕焼けの空、ソフトｶﾗｰ 256色～ (c) 1993";
    const std::string author = "ｶﾀ山田";
    const std::string sjisComment = toCp932(comment);
    const std::string sjisAuthor = toCp932(author);
    ASSERT_NE(sjisComment.find("\x83\x5C"), std::string::npos);  // ソ
    TempDir dir;
    EventLog log;
    const std::string path = dir.file("OUT.PNG");
    WriterSetup args = argsFor(path, 24, 3, 2, nullptr, log);
    args.facts.comment = sjisComment.c_str();
    args.facts.author = sjisAuthor.c_str();
    ASSERT_EQ(writePng(args, 2), OutputResult::done);
    const PngFile png = readPngFile(path);
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.texts.count("Comment"), 1u);
    EXPECT_EQ(png.texts.at("Comment").text, comment);
    EXPECT_TRUE(png.texts.at("Comment").international);
    ASSERT_EQ(png.texts.count("Author"), 1u);
    EXPECT_EQ(png.texts.at("Author").text, author);
    EXPECT_TRUE(png.texts.at("Author").international);
    ASSERT_EQ(png.texts.count("Software"), 1u);
    const std::string software = png.texts.at("Software").text;
    EXPECT_EQ(software.rfind("Tovix ", 0), 0u) << software;
    EXPECT_NE(software.find_first_of("0123456789", 6), std::string::npos) << software;
    EXPECT_FALSE(png.texts.at("Software").international);
}

// An empty comment and an empty author leave their chunks out.
TEST(PngWriter, EmptyTextsAreLeftOut) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        TempDir dir;
        EventLog log;
        const std::string path = dir.file("OUT.PNG");
        WriterSetup args = argsFor(path, 24, 3, 2, nullptr, log);
        args.facts.comment = text;
        args.facts.author = text;
        ASSERT_EQ(writePng(args, 2), OutputResult::done);
        const PngFile png = readPngFile(path);
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.texts.count("Comment"), 0u);
        EXPECT_EQ(png.texts.count("Author"), 0u);
        EXPECT_EQ(png.texts.count("Software"), 1u);
    }
}

// The time zone of the process for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (hadOld_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// tIME holds the input's DOS date and time, which are local time, as UTC; a date of
// 0 (not copied) gives no tIME.
TEST(PngWriter, TimeIsTheInputsDateInUtc) {
    TimeZone tokyo("JST-9");
    TempDir dir;
    EventLog log;
    const std::string path = dir.file("OUT.PNG");
    WriterSetup args = argsFor(path, 24, 3, 2, nullptr, log);
    args.facts.fileDate = static_cast<uint16_t>((2001 - 1980) * 512 + 2 * 32 + 3);  // 2001-02-03
    args.facts.fileTime = static_cast<uint16_t>(4 * 2048 + 5 * 32 + 6 / 2);        // 04:05:06 in Tokyo
    ASSERT_EQ(writePng(args, 2), OutputResult::done);
    PngFile png = readPngFile(path);
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_TRUE(png.hasTime);
    EXPECT_EQ(png.year, 2001);
    EXPECT_EQ(png.month, 2);
    EXPECT_EQ(png.day, 2);
    EXPECT_EQ(png.hour, 19);
    EXPECT_EQ(png.minute, 5);
    EXPECT_EQ(png.second, 6);

    args.facts.fileDate = 0;
    args.facts.fileTime = 0;
    ASSERT_EQ(writePng(args, 2), OutputResult::done);
    png = readPngFile(path);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_FALSE(png.hasTime);
}

// A decoder short of memory delivers fewer lines: zero rows (index 0, black) make
// up the height. Lines beyond the height are not written.
TEST(PngWriter, MissingLinesAreZeroAndExtraLinesAreDropped) {
    for (int16_t depth : {int16_t{24}, int16_t{8}, int16_t{4}}) {
        SCOPED_TRACE(depth);
        const int colours = depth <= 8 ? 1 << depth : 256;
        const std::vector<uint8_t> palette = testPalette(colours);
        for (int lines : {0, 2, 6}) {
            SCOPED_TRACE(lines);
            TempDir dir;
            EventLog log;
            const std::string path = dir.file("OUT.PNG");
            ASSERT_EQ(writePng(argsFor(path, depth, 5, 4, depth <= 8 ? &palette : nullptr, log), lines, colours),
                      OutputResult::done);
            const PngFile png = readPngFile(path);
            ASSERT_TRUE(png.ok) << png.error;
            ASSERT_EQ(png.height, 4u);
            const std::size_t perRow = depth > 8 ? 15 : 5;
            for (int y = 0; y < 4; ++y) {
                std::vector<uint8_t> expected(perRow, 0);
                if (y < lines) {
                    expected.clear();
                    for (PixelWord p : testLine(5, y, colours)) {
                        if (depth > 8) expected.insert(expected.end(), {redOf(p), greenOf(p), blueOf(p)});
                        else expected.push_back(indexOf(p));
                    }
                }
                EXPECT_EQ(std::vector<uint8_t>(png.samples.begin() + y * perRow, png.samples.begin() + (y + 1) * perRow),
                          expected)
                    << "row " << y;
            }
        }
    }
}

// An old target becomes the ".bak" namesake when the new file is committed; until
// then (and when the output is discarded) the target is as it was and only the
// hidden temporary file is new.
TEST(PngWriter, CommitKeepsTheOldTargetAsBackupAndDiscardLeavesItAlone) {
    TempDir dir;
    EventLog log;
    dir.write("OUT.PNG", "old target");
    dir.write("OUT.bak", "old backup");
    const std::string path = dir.file("OUT.PNG");
    WriterSetup args = argsFor(path, 24, 8, 3, nullptr, log);

    std::unique_ptr<PngWriter> writer = openTyped<openPng>(args);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writePngLine(*writer, testLine(8, 0, 256).data()));
    EXPECT_EQ(dir.read("OUT.PNG"), "old target");
    EXPECT_EQ(dir.list().size(), 3u);  // the temporary file beside the two
    writer.reset();
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"OUT.PNG", "OUT.bak"}));
    EXPECT_EQ(dir.read("OUT.PNG"), "old target");
    EXPECT_EQ(dir.read("OUT.bak"), "old backup");

    ASSERT_EQ(writePng(args, 3), OutputResult::done);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"OUT.PNG", "OUT.bak"}));
    EXPECT_EQ(dir.read("OUT.bak"), "old target");
    EXPECT_TRUE(readPngFile(path).ok);
    EXPECT_TRUE(log.events().empty());
}

// Allocation refused at a chosen request: the context record (24 bytes, as the BMP
// writer's) or the row (width * 3 bytes). The open gives nothing after the noMemory
// event and makes no file.

TEST(PngWriter, NoMemoryGivesNothing) {
    struct Case {
        uint16_t count, size;
    };
    for (const Case& c : {Case{1, 24}, Case{21, 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + "*" + std::to_string(c.size));
        TempDir dir;
        EventLog log;
        const std::string path = dir.file("OUT.PNG");
        refusedCount = c.count;
        refusedSize = c.size;
        setAllocationFilter(refuseOne);
        std::unique_ptr<PngWriter> writer = openTyped<openPng>(argsFor(path, 24, 7, 2, nullptr, log));
        setAllocationFilter(nullptr);
        EXPECT_EQ(writer, nullptr);
        ASSERT_EQ(log.kinds(), std::vector<Event>{Event::noMemory});
        EXPECT_EQ(log.events()[0].n[0], c.count);
        EXPECT_EQ(log.events()[0].n[1], c.size);
        EXPECT_TRUE(dir.list().empty());
    }
}

// A PNG has at least one pixel: a picture of no width or no lines is refused with
// the write error, and nothing is made.
TEST(PngWriter, AnEmptyPictureIsRefused) {
    for (int16_t width : {int16_t{0}, int16_t{5}}) {
        TempDir dir;
        EventLog log;
        const std::string path = dir.file("OUT.PNG");
        std::unique_ptr<PngWriter> writer = openTyped<openPng>(argsFor(path, 24, width, width == 0 ? 3 : 0, nullptr, log));
        EXPECT_EQ(writer, nullptr);
        EXPECT_EQ(log.kinds(), std::vector<Event>{Event::writeError});
        EXPECT_TRUE(dir.list().empty());
    }
}

// A full disk, as a file-size limit: the write that meets it fails (a line gives
// false or the close writeFailed), the write error is told once, the old target and
// its backup are as they were and no temporary file is left. Noise of 24 bits
// compresses to about its own size, so the limit is met within the picture.
TEST(PngWriter, AFullDiskFailsTheOutputAndLeavesTheTarget) {
    TempDir dir;
    dir.write("OUT.PNG", "old target");
    dir.write("OUT.bak", "old backup");
    const std::string path = dir.file("OUT.PNG");
    ChildResult child = runWithFileSizeLimit(40000, [&] {
        EventLog log;
        WriterSetup args = argsFor(path, 24, 256, 128, nullptr, log);
        std::unique_ptr<PngWriter> writer = openTyped<openPng>(args);
        if (!writer) std::_Exit(10);
        uint32_t seed = 12345;
        std::vector<PixelWord> line(256);
        for (int y = 0; y < 128; ++y) {
            for (PixelWord& p : line) {
                seed = seed * 1103515245u + 12345u;
                p = seed >> 8 & 0xFFFFFF;
            }
            if (!writePngLine(*writer, line.data())) {
                writer.reset();
                std::_Exit(log.kinds() == std::vector<Event>{Event::writeError} ? 20 : 21);
            }
        }
        OutputResult result = closePng(std::move(writer));
        std::_Exit(result == OutputResult::writeFailed && log.kinds() == std::vector<Event>{Event::writeError} ? 30 : 31);
    });
    EXPECT_TRUE(child.status == 20 || child.status == 30) << child.status;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"OUT.PNG", "OUT.bak"}));
    EXPECT_EQ(dir.read("OUT.PNG"), "old target");
    EXPECT_EQ(dir.read("OUT.bak"), "old backup");
}

// After a failed line nothing more is written: every later line fails at once.
TEST(PngWriter, NothingIsWrittenAfterAFailure) {
    TempDir dir;
    const std::string path = dir.file("OUT.PNG");
    ChildResult child = runWithFileSizeLimit(30000, [&] {
        EventLog log;
        std::unique_ptr<PngWriter> writer = openTyped<openPng>(argsFor(path, 24, 512, 64, nullptr, log));
        if (!writer) std::_Exit(10);
        uint32_t seed = 99;
        std::vector<PixelWord> line(512);
        int y = 0;
        bool ok = true;
        for (; y < 64 && ok; ++y) {
            for (PixelWord& p : line) {
                seed = seed * 1103515245u + 12345u;
                p = seed >> 8 & 0xFFFFFF;
            }
            ok = writePngLine(*writer, line.data());
        }
        if (ok) std::_Exit(11);
        bool laterFails = !writePngLine(*writer, line.data()) && !writePngLine(*writer, line.data());
        writer.reset();
        std::_Exit(laterFails && log.events().size() == 1 ? 0 : 12);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_TRUE(dir.list().empty());
}

}  // namespace
