// The DJP writer: the header, the palette area, the pixel layout of both kinds, a
// failed open, a close that cannot write, the file's date, and an output that is
// given up.
#include "writers/djp_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "base/output_files.h"
#include "cli/program_events.h"
#include "support/event_log.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "writers/writer_checks.h"
#include "writers/writer_test_support.h"

namespace {

constexpr int16_t kWidth = 6;
constexpr int16_t kHeight = 2;
constexpr std::size_t kPaletteArea = 12;
constexpr std::size_t kPaletteKindPixels = 780;
constexpr std::size_t kColourKindPixels = 12;

using Picture = std::vector<std::vector<PixelWord>>;

// A palette of exactly 2^bits entries, so that reading past it is caught.
std::vector<uint8_t> makePalette(int bits) {
    std::vector<uint8_t> palette;
    for (int i = 0; i < (1 << bits); ++i) {
        palette.push_back(static_cast<uint8_t>(255 - i * 3));
        palette.push_back(static_cast<uint8_t>(i * 7 + 2));
        palette.push_back(static_cast<uint8_t>(i ^ 0x5A));
    }
    return palette;
}

// Colour numbers that walk through the entries and colours of their own, so that
// a writer taking the wrong bytes shows.
Picture makePicture(int16_t width, int16_t height, int entries) {
    Picture picture;
    for (int y = 0; y < height; ++y) {
        std::vector<PixelWord> line;
        for (int x = 0; x < width; ++x) {
            line.push_back(makePixel(static_cast<uint8_t>(x * 30 + y), static_cast<uint8_t>(y * 90 + x + 3),
                                     static_cast<uint8_t>(250 - x * 5 - y),
                                     static_cast<uint8_t>((y * width + x * 37) % entries)));
        }
        picture.push_back(line);
    }
    return picture;
}

WriterSetup baseArgs(int16_t depth, const std::string& path) {
    WriterSetup args;
    args.target.name = path.c_str();
    args.rows.depth = depth;
    args.rows.width = kWidth;
    args.rows.height = kHeight;
    return args;
}

struct KindCase {
    const char* what;
    int16_t depth;
    bool withPalette;
    uint16_t kind;  // expected pixel kind
};

TEST(DjpWriter, KindHeaderPaletteAndPixels) {
    const KindCase cases[] = {
        {"24-bit", 24, false, 24},
        {"16-bit", 16, false, 24},
        {"15-bit", 15, false, 24},
        {"12-bit", 12, false, 24},
        {"4-bit", 4, true, 0},
        {"8-bit with a 256-entry palette", 8, true, 0},
        {"4-bit without a palette", 4, false, 0},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("OUT.DJP");
        const int bits = c.depth <= 8 ? c.depth : 0;
        std::vector<uint8_t> palette = makePalette(bits);
        Picture picture = makePicture(kWidth, kHeight, 1 << bits);
        WriterSetup args = baseArgs(c.depth, path);
        if (c.withPalette) args.rows.palette = palette.data();
        void* context = openWith(djpFormat, args);
        ASSERT_NE(context, nullptr);
        for (const auto& line : picture) EXPECT_TRUE(djpFormat.writeLine(context, line.data()));
        EXPECT_EQ(djpFormat.close(context), OutputResult::done);
        const std::string file = readFileBytes(path);

        const bool paletteKind = c.kind == 0;
        const std::size_t pixels = paletteKind ? kPaletteKindPixels : kColourKindPixels;
        const std::size_t pixelSize = paletteKind ? 1 : 3;
        ASSERT_EQ(file.size(), pixels + kWidth * kHeight * pixelSize);  // nothing after the pixels
        EXPECT_EQ(file.substr(0, 6), "DJ505J");                          // printer model
        EXPECT_EQ(le16(file, 6), kWidth);                              // width
        EXPECT_EQ(le16(file, 8), kHeight);                             // height
        EXPECT_EQ(le16(file, 10), c.kind);                             // pixel kind
        if (paletteKind) {
            // The palette area: the picture's entries, then zeros up to 256 entries.
            const std::size_t used = c.withPalette ? palette.size() : 0;
            EXPECT_EQ(file.substr(kPaletteArea, used), std::string(palette.begin(), palette.begin() + used));
            EXPECT_TRUE(allZero(file, kPaletteArea + used, kPaletteKindPixels));
        }
        expectPixelData(file, pixels, picture, paletteKind);
    }
}

// The decoder may deliver fewer lines than it announced; the file still holds the
// announced lines, the missing ones zero. Lines beyond the height are not written.
TEST(DjpWriter, FileHoldsTheAnnouncedLines) {
    struct LinesCase {
        int delivered;
        int16_t depth;
    };
    const LinesCase cases[] = {{0, 24}, {1, 4}, {1, 24}, {kHeight + 1, 8}};
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.delivered);
        TempDir dir;
        const std::string path = dir.file("OUT.DJP");
        const bool paletteKind = c.depth <= 8;
        Picture picture = makePicture(kWidth, kHeight + 1, paletteKind ? 1 << c.depth : 1);
        void* context = openWith(djpFormat, baseArgs(c.depth, path));
        ASSERT_NE(context, nullptr);
        // A line beyond the height is taken all the same: it is no failed write.
        for (int y = 0; y < c.delivered; ++y) EXPECT_TRUE(djpFormat.writeLine(context, picture[y].data()));
        EXPECT_EQ(djpFormat.close(context), OutputResult::done);
        const std::string file = readFileBytes(path);

        const std::size_t pixels = paletteKind ? kPaletteKindPixels : kColourKindPixels;
        const std::size_t lineSize = kWidth * (paletteKind ? 1 : 3);
        ASSERT_EQ(file.size(), pixels + lineSize * kHeight);
        const std::size_t written = static_cast<std::size_t>(std::min<int>(c.delivered, kHeight));
        for (std::size_t y = 0; y < written; ++y) {
            const PixelWord last = picture[y][kWidth - 1];
            const std::size_t at = pixels + (y + 1) * lineSize - 1;
            EXPECT_EQ(static_cast<uint8_t>(file[at]), paletteKind ? indexOf(last) : blueOf(last)) << y;
        }
        EXPECT_TRUE(allZero(file, pixels + written * lineSize, file.size()));
    }
}

TEST(DjpWriter, OpenFailures) {
    struct FailureCase {
        const char* what;
        int16_t width;
        int16_t depth;
        bool (*filter)(uint16_t, uint16_t);
        int count;  // count and size of the refused block
        int size;
    };
    const FailureCase cases[] = {
        {"no memory for the context", kWidth, 24, [](uint16_t, uint16_t) { return false; }, 1, kDjpContextSize},
        {"no memory for a palette-kind line", kWidth, 8, [](uint16_t, uint16_t s) { return s != 1; }, kWidth + 4, 1},
        {"no memory for a colour-kind line", kWidth, 16, [](uint16_t, uint16_t s) { return s != 1; },
         kWidth * 3 + 4, 1},
        {"a line longer than one 64 KB block", 21844, 24, nullptr, 21844 * 3 + 4, 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("OUT.DJP");
        WriterSetup args = baseArgs(c.depth, path);
        args.rows.width = c.width;
        args.events = programEvents();
        CapturedOutput output;
        setAllocationFilter(c.filter);
        std::unique_ptr<DirectWriter> writer = openTyped<openDjp>(args);
        setAllocationFilter(nullptr);
        EXPECT_EQ(writer, nullptr);
        EXPECT_EQ(output.text(), toCp932("必要なメモリ(" + std::to_string(c.count) + "*" + std::to_string(c.size) +
                                         ")を確保できないよお(T^T)\n"));
        EXPECT_TRUE(dir.list().empty());  // no file made, no temporary file left
    }
}

TEST(DjpWriter, OpenFailsOnADirectoryOfThatName) {
    TempDir dir;
    const std::string path = dir.file("OUT.DJP");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    WriterSetup args = baseArgs(24, path);
    args.events = programEvents();
    CapturedOutput output;
    EXPECT_EQ(openWith(djpFormat, args), nullptr);
    EXPECT_EQ(output.text(), path + toCp932(" をオープンできないよお(T^T)\n"));
}

// The whole small file is still in the stream buffer at the close; when the disk
// takes no more, the close tells of the failed write and gives writeFailed, and
// the old file of that name stays as it was, with no temporary file beside it.
TEST(DjpWriter, CloseThatCannotWriteGivesWriteFailed) {
    struct LimitCase {
        const char* what;
        int16_t depth;
        long short_by;  // bytes missing from the room the file needs
        std::string output;  // what the child prints: the messages and the close's marker
    };
    const std::string writeError = toCp932("ファイル書き込みでエラー\n");
    const LimitCase cases[] = {
        {"the whole file fits", 4, 0, "<done>"},
        {"the last byte crosses the limit, palette kind", 4, 1, writeError + "<writeFailed>"},
        {"the last line crosses it, colour kind", 24, kWidth * 3, writeError + "<writeFailed>"},
    };
    const std::string oldFile = "an older file of that name";
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("OUT.DJP");
        writeFileBytes(path, oldFile);
        const bool paletteKind = c.depth <= 8;
        std::vector<uint8_t> palette = makePalette(paletteKind ? c.depth : 0);
        Picture picture = makePicture(kWidth, kHeight, paletteKind ? 1 << c.depth : 1);
        WriterSetup args = baseArgs(c.depth, path);
        args.rows.palette = palette.data();
        args.events = programEvents();
        const long fileSize = paletteKind ? kPaletteKindPixels + kWidth * kHeight : kColourKindPixels + kWidth * kHeight * 3;
        ChildResult run = runWithFileSizeLimit(fileSize - c.short_by, [&] {
            std::unique_ptr<DirectWriter> writer = openTyped<openDjp>(args);
            if (!writer) return;
            for (const auto& line : picture) {
                if (!writeDirectLine(*writer, line.data())) writertest::markReached("<line failed>");
            }
            writertest::markReached(writertest::closeMarker(closeDirect(std::move(writer))));
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT.DJP"});
        if (c.short_by == 0) {
            EXPECT_EQ(readFileBytes(path).size(), static_cast<std::size_t>(fileSize));
        } else {
            EXPECT_EQ(readFileBytes(path), oldFile);
        }
    }
}

TEST(DjpWriter, ClosedFileCarriesTheInputsDateWhenTheTargetCopiesIt) {
    TempDir dir;
    const std::string path = dir.file("OUT.DJP");
    const uint16_t date = dosDateOf(2002, 11, 3);
    const uint16_t time = dosTimeOf(7, 8, 10);
    WriterSetup args = baseArgs(24, path);
    args.target.copyDate = true;
    args.facts.fileDate = date;
    args.facts.fileTime = time;
    void* context = openWith(djpFormat, args);
    ASSERT_NE(context, nullptr);
    for (const auto& line : makePicture(kWidth, kHeight, 1)) EXPECT_TRUE(djpFormat.writeLine(context, line.data()));
    EXPECT_EQ(djpFormat.close(context), OutputResult::done);
    uint16_t fileDate = 0, fileTime = 0;
    ASSERT_TRUE(fileDosStamp(path, fileDate, fileTime));
    EXPECT_EQ(fileDate, date);
    EXPECT_EQ(fileTime, time);
}

// When no line could be decoded the driver gives the output up: the file holding
// only a header is removed, and the old file of that name stays as it was.
TEST(DjpWriter, DiscardRemovesTheFile) {
    TempDir dir;
    const std::string path = dir.file("OUT.DJP");
    writeFileBytes(path, "an older file of that name");
    EventLog log;
    WriterSetup args = baseArgs(8, path);
    args.events = log.sink();
    void* context = openWith(djpFormat, args);
    ASSERT_NE(context, nullptr);
    djpFormat.discard(context);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT.DJP"});
    EXPECT_EQ(dir.read("OUT.DJP"), "an older file of that name");
    EXPECT_TRUE(log.events().empty());
}

}  // namespace
