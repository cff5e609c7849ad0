// The PMT and PMY writer: the header fields at their offsets, the palette area, the
// pixel layout of both kinds, the comment behind the pixels, failed opens, a close
// that cannot write, the file's date, and an output that is given up.
#include "writers/pmt_writer.h"

#include <gtest/gtest.h>

#include <cstring>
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

constexpr int16_t kWidth = 5;
constexpr int16_t kHeight = 3;
constexpr std::size_t kPaletteArea = 0x40;
constexpr std::size_t kPaletteKindPixels = 0x340;
constexpr std::size_t kColourKindPixels = 0x40;

using Picture = std::vector<std::vector<PixelWord>>;

// A palette of exactly 2^bits entries, so that reading past it is caught.
std::vector<uint8_t> makePalette(int bits) {
    std::vector<uint8_t> palette;
    for (int i = 0; i < (1 << bits); ++i) {
        palette.push_back(static_cast<uint8_t>(i * 5 + 1));
        palette.push_back(static_cast<uint8_t>(255 - i));
        palette.push_back(static_cast<uint8_t>(i * 3 + 7));
    }
    return palette;
}

// Colour numbers walk through the palette. A palette picture carries each number's
// palette colour as the decoder gives it; a dithered or direct-colour one carries
// colours of its own.
Picture makePicture(int16_t width, int16_t height, int bits, const std::vector<uint8_t>& palette, bool coloursFromPalette) {
    Picture picture;
    const int entries = bits <= 8 ? 1 << bits : 1;
    for (int y = 0; y < height; ++y) {
        std::vector<PixelWord> line;
        for (int x = 0; x < width; ++x) {
            uint8_t index = bits <= 8 ? static_cast<uint8_t>((y * width + x) % entries) : 0;
            if (coloursFromPalette) {
                line.push_back(makePixel(palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2], index));
            } else {
                line.push_back(makePixel(static_cast<uint8_t>(x * 40 + y), static_cast<uint8_t>(y * 70 + x + 1),
                                         static_cast<uint8_t>(200 - x * 3 - y), index));
            }
        }
        picture.push_back(line);
    }
    return picture;
}

WriterSetup baseArgs(int16_t depth, bool pmy) {
    WriterSetup args;
    args.rows.depth = depth;
    args.rows.width = kWidth;
    args.rows.height = kHeight;
    args.target.pmy = pmy;
    return args;
}

// Runs the picture through the writer's row and gives the file; lines is the number
// of lines delivered (all of them when negative). Every line and the close must
// succeed; a line beyond the height is taken without being written.
std::string writeThroughRow(const TempDir& dir, WriterSetup args, const Picture& picture, int lines = -1) {
    const std::string path = dir.file("OUT.PMT");
    args.target.name = path.c_str();
    void* context = openWith(pmtFormat, args);
    EXPECT_NE(context, nullptr);
    if (context == nullptr) return "";
    for (int y = 0; y < (lines < 0 ? static_cast<int>(picture.size()) : lines); ++y) {
        EXPECT_TRUE(pmtFormat.writeLine(context, picture[static_cast<std::size_t>(y)].data())) << "line " << y;
    }
    EXPECT_EQ(pmtFormat.close(context), OutputResult::done);
    return readFileBytes(path);
}

struct KindCase {
    const char* what;
    int16_t depth;
    bool pmy;
    bool withPalette;
    bool coloursFromPalette;  // false: the pixels carry colours of their own (dither, direct colour)
    uint8_t pixelBits;        // expected byte 2
};

TEST(PmtWriter, KindHeaderPaletteAndPixels) {
    const KindCase cases[] = {
        {"4-bit PMT", 4, false, true, true, 4},
        {"4-bit PMY", 4, true, true, true, 24},
        {"8-bit PMT", 8, false, true, true, 8},
        {"8-bit PMY", 8, true, true, true, 24},
        {"dithered to 16 colours, PMT", 4, false, true, false, 4},
        {"dithered to 16 colours, PMY: the undithered colours", 4, true, true, false, 24},
        {"4-bit PMT without a palette", 4, false, false, true, 4},
        {"12-bit PMT", 12, false, false, false, 12},
        {"15-bit PMT", 15, false, false, false, 15},
        {"15-bit PMY", 15, true, false, false, 15},
        {"16-bit PMY", 16, true, false, false, 16},
        {"24-bit PMT", 24, false, false, false, 24},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const int bits = c.depth <= 8 ? c.depth : 0;
        std::vector<uint8_t> palette = makePalette(bits);
        Picture picture = makePicture(kWidth, kHeight, c.depth, palette, c.coloursFromPalette);
        WriterSetup args = baseArgs(c.depth, c.pmy);
        if (c.withPalette) args.rows.palette = palette.data();
        std::string file = writeThroughRow(dir, args, picture);

        const bool paletteKind = c.pixelBits <= 8;
        const std::size_t pixels = paletteKind ? kPaletteKindPixels : kColourKindPixels;
        const std::size_t pixelSize = paletteKind ? 1 : 3;
        ASSERT_EQ(file.size(), pixels + kWidth * kHeight * pixelSize);
        EXPECT_EQ(file.substr(0, 2), "Pm");                      // magic
        EXPECT_EQ(static_cast<uint8_t>(file[2]), c.pixelBits);   // pixel bits
        EXPECT_EQ(file[3], '\0');                                // reserved
        EXPECT_EQ(le16(file, 0x04), kWidth);                   // width
        EXPECT_EQ(le16(file, 0x06), kHeight);                  // height
        EXPECT_EQ(le32(file, 0x14), 0u);                       // comment offset: no comment
        if (paletteKind) {
            // The palette area: the picture's entries, then zeros up to 256 entries.
            const std::size_t used = c.withPalette ? palette.size() : 0;
            EXPECT_EQ(file.substr(kPaletteArea, used), std::string(palette.begin(), palette.begin() + used));
            EXPECT_TRUE(allZero(file, kPaletteArea + used, kPaletteKindPixels));
        }
        expectPixelData(file, pixels, picture, paletteKind);
    }
}

struct FieldCase {
    const char* what;
    int16_t posX, posY;
    int16_t aspectX, aspectY;
    uint16_t fileTime, fileDate;
};

TEST(PmtWriter, PositionAspectAndSourceDate) {
    const FieldCase cases[] = {
        {"all zero, date not copied", 0, 0, 0, 0, 0, 0},
        {"a placed picture with its date", 100, 200, 3, 2, dosTimeOf(23, 59, 58), dosDateOf(1994, 12, 31)},
        {"negative values", -1, -32768, -3, -4, dosTimeOf(0, 0, 2), dosDateOf(1980, 1, 1)},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriterSetup args = baseArgs(24, false);
        args.facts.posX = c.posX;
        args.facts.posY = c.posY;
        args.facts.aspectX = c.aspectX;
        args.facts.aspectY = c.aspectY;
        args.facts.fileTime = c.fileTime;
        args.facts.fileDate = c.fileDate;
        std::string file = writeThroughRow(dir, args, makePicture(kWidth, kHeight, 24, {}, false));
        ASSERT_GE(file.size(), kColourKindPixels);
        EXPECT_EQ(le16(file, 0x08), static_cast<uint16_t>(c.posX));     // x position
        EXPECT_EQ(le16(file, 0x0A), static_cast<uint16_t>(c.posY));     // y position
        EXPECT_TRUE(allZero(file, 0x0C, 0x10));                           // the zero word and the reserved one
        EXPECT_EQ(le16(file, 0x10), static_cast<uint16_t>(c.aspectX));  // aspect, horizontal
        EXPECT_EQ(le16(file, 0x12), static_cast<uint16_t>(c.aspectY));  // aspect, vertical
        EXPECT_TRUE(allZero(file, 0x18, 0x2C));                           // no author, reserved word
        EXPECT_EQ(le16(file, 0x2C), c.fileTime);                        // DOS time of the source
        EXPECT_EQ(le16(file, 0x2E), c.fileDate);                        // DOS date of the source
        EXPECT_TRUE(allZero(file, 0x30, 0x40));                           // reserved
    }
}

TEST(PmtWriter, AuthorField) {
    struct AuthorCase {
        const char* author;
        std::string stored;
    };
    const AuthorCase cases[] = {
        {nullptr, ""},
        {"", ""},
        {"someone", "someone"},
        {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},         // 18 characters: no terminator
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQR"},  // 25 characters: cut at 18
    };
    for (const AuthorCase& c : cases) {
        SCOPED_TRACE(c.author == nullptr ? "(none)" : c.author);
        TempDir dir;
        WriterSetup args = baseArgs(24, true);
        args.facts.author = c.author;
        std::string file = writeThroughRow(dir, args, makePicture(kWidth, kHeight, 24, {}, false));
        ASSERT_GE(file.size(), kColourKindPixels);
        std::string field = c.stored;
        field.resize(18, '\0');
        EXPECT_EQ(file.substr(0x18, 18), field);  // author, zero-padded
        EXPECT_TRUE(allZero(file, 0x2A, 0x2C));   // reserved word after it
    }
}

struct CommentCase {
    const char* what;
    const char* comment;
    int16_t depth;
    bool pmy;
};

TEST(PmtWriter, CommentBehindThePixels) {
    const std::string japanese = toCp932("コメント");
    const CommentCase cases[] = {
        {"no comment", nullptr, 4, false},
        {"an empty comment", "", 24, true},
        {"a comment, palette kind", "Hello", 4, false},
        {"a comment, PMY of a palette picture", "Hello", 4, true},
        {"a Shift-JIS comment, colour kind", japanese.c_str(), 15, false},
    };
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<uint8_t> palette = makePalette(c.depth <= 8 ? c.depth : 0);
        WriterSetup args = baseArgs(c.depth, c.pmy);
        args.rows.palette = palette.data();
        args.facts.comment = c.comment;
        std::string file = writeThroughRow(dir, args, makePicture(kWidth, kHeight, c.depth, palette, true));

        const bool paletteKind = c.depth <= 8 && !c.pmy;
        const std::size_t pixelEnd =
            paletteKind ? kPaletteKindPixels + kWidth * kHeight : kColourKindPixels + kWidth * kHeight * 3;
        const bool hasComment = c.comment != nullptr && c.comment[0] != '\0';
        const std::string tail = hasComment ? std::string(c.comment) + '\0' : "";
        ASSERT_EQ(file.size(), pixelEnd + tail.size());
        EXPECT_EQ(le32(file, 0x14), hasComment ? pixelEnd : 0u);  // comment offset
        EXPECT_EQ(file.substr(pixelEnd), tail);                     // the text and its zero byte
    }
}

// The decoder may deliver fewer lines than it announced; the file still holds the
// announced lines, so the comment lies at its offset. Lines beyond the height are
// not written.
TEST(PmtWriter, FileHoldsTheAnnouncedLines) {
    struct LinesCase {
        int delivered;
        int16_t depth;
        bool pmy;
    };
    const LinesCase cases[] = {{0, 4, false}, {1, 4, false}, {2, 24, true}, {3, 8, true}, {kHeight + 1, 4, false}};
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.delivered);
        TempDir dir;
        std::vector<uint8_t> palette = makePalette(c.depth <= 8 ? c.depth : 0);
        Picture picture = makePicture(kWidth, kHeight + 1, c.depth, palette, false);
        WriterSetup args = baseArgs(c.depth, c.pmy);
        args.rows.palette = palette.data();
        args.facts.comment = "end";
        std::string file = writeThroughRow(dir, args, picture, c.delivered);

        const bool paletteKind = c.depth <= 8 && !c.pmy;
        const std::size_t pixels = paletteKind ? kPaletteKindPixels : kColourKindPixels;
        const std::size_t lineSize = kWidth * (paletteKind ? 1 : 3);
        const std::size_t pixelEnd = pixels + lineSize * kHeight;
        ASSERT_EQ(file.size(), pixelEnd + 4);
        EXPECT_EQ(le32(file, 0x14), pixelEnd);  // comment offset
        EXPECT_EQ(file.substr(pixelEnd), std::string("end") + '\0');
        const std::size_t written = static_cast<std::size_t>(std::min<int>(c.delivered, kHeight));
        for (std::size_t y = 0; y < written; ++y) {
            const std::size_t at = pixels + y * lineSize;
            const PixelWord first = picture[y][0];
            EXPECT_EQ(static_cast<uint8_t>(file[at]), paletteKind ? indexOf(first) : redOf(first)) << y;
        }
        EXPECT_TRUE(allZero(file, pixels + written * lineSize, pixelEnd));
    }
}

TEST(PmtWriter, OpenFailures) {
    struct FailureCase {
        const char* what;
        int16_t width;
        int16_t depth;
        bool pmy;
        bool (*filter)(uint16_t, uint16_t);
        int count;  // count of the refused block, whose items are single bytes unless it is the context
        int size;
    };
    const FailureCase cases[] = {
        {"no memory for the context", kWidth, 4, false, [](uint16_t, uint16_t) { return false; }, 1, kPmtContextSize},
        {"no memory for a palette-kind line", kWidth, 4, false, [](uint16_t, uint16_t s) { return s != 1; },
         kWidth + 4, 1},
        {"no memory for a colour-kind line", kWidth, 4, true, [](uint16_t, uint16_t s) { return s != 1; },
         kWidth * 3 + 4, 1},
        {"a line longer than one 64 KB block", 30000, 24, false, nullptr, 30000 * 3 + 4, 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("OUT.PMT");
        WriterSetup args = baseArgs(c.depth, c.pmy);
        args.rows.width = c.width;
        args.target.name = path.c_str();
        args.events = programEvents();
        CapturedOutput output;
        setAllocationFilter(c.filter);
        std::unique_ptr<DirectWriter> writer = openTyped<openPmt>(args);
        setAllocationFilter(nullptr);
        EXPECT_EQ(writer, nullptr);
        EXPECT_EQ(output.text(), toCp932("必要なメモリ(" + std::to_string(c.count) + "*" + std::to_string(c.size) +
                                         ")を確保できないよお(T^T)\n"));
        EXPECT_TRUE(dir.list().empty());  // no file made, no temporary file left
    }
}

TEST(PmtWriter, OpenFailsOnADirectoryOfThatName) {
    TempDir dir;
    const std::string path = dir.file("OUT.PMT");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    WriterSetup args = baseArgs(4, false);
    args.target.name = path.c_str();
    args.events = programEvents();
    CapturedOutput output;
    EXPECT_EQ(openWith(pmtFormat, args), nullptr);
    EXPECT_EQ(output.text(), path + toCp932(" をオープンできないよお(T^T)\n"));
}

// The close writes the comment and the last stream buffer; when the disk takes no
// more, the close tells of the failed write and gives writeFailed instead of
// passing a cut file for a finished one: the old file of that name stays as it
// was, with no temporary file beside it.
TEST(PmtWriter, CloseThatCannotWriteGivesWriteFailed) {
    struct LimitCase {
        const char* what;
        int16_t depth;
        bool pmy;
        long spare;  // bytes allowed beyond the pixels
        bool fits;
        std::string output;  // what the child prints: the messages and the close's marker
    };
    const std::string comment = "a comment that does not fit";
    const std::string writeError = toCp932("ファイル書き込みでエラー\n");
    const LimitCase cases[] = {
        {"the whole file fits", 4, false, static_cast<long>(comment.size() + 1), true, "<done>"},
        {"the comment crosses the limit, palette kind", 4, false, 0, false, writeError + "<writeFailed>"},
        {"the comment's zero byte crosses it, colour kind", 24, true, static_cast<long>(comment.size()), false,
         writeError + "<writeFailed>"},
    };
    const std::string oldFile = "an older file of that name";
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("OUT.PMT");
        writeFileBytes(path, oldFile);
        std::vector<uint8_t> palette = makePalette(c.depth <= 8 ? c.depth : 0);
        Picture picture = makePicture(kWidth, kHeight, c.depth, palette, true);
        WriterSetup args = baseArgs(c.depth, c.pmy);
        args.target.name = path.c_str();
        args.rows.palette = palette.data();
        args.facts.comment = comment.c_str();
        args.events = programEvents();
        const bool paletteKind = c.depth <= 8 && !c.pmy;
        const long pixelEnd = paletteKind ? kPaletteKindPixels + kWidth * kHeight : kColourKindPixels + kWidth * kHeight * 3;
        ChildResult run = runWithFileSizeLimit(pixelEnd + c.spare, [&] {
            std::unique_ptr<DirectWriter> writer = openTyped<openPmt>(args);
            if (!writer) return;
            for (const auto& line : picture) {
                if (!writeDirectLine(*writer, line.data())) writertest::markReached("<line failed>");
            }
            writertest::markReached(writertest::closeMarker(closeDirect(std::move(writer))));
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT.PMT"});
        if (c.fits) {
            EXPECT_EQ(readFileBytes(path).size(), static_cast<std::size_t>(pixelEnd + c.spare));
        } else {
            EXPECT_EQ(readFileBytes(path), oldFile);
        }
    }
}

// The date is given to the stream at the open, and the close still writes the
// comment; the finished file carries the date all the same.
TEST(PmtWriter, ClosedFileCarriesTheInputsDateWhenTheTargetCopiesIt) {
    TempDir dir;
    const std::string path = dir.file("OUT.PMT");
    const uint16_t date = dosDateOf(1993, 1, 15);
    const uint16_t time = dosTimeOf(12, 34, 56);
    WriterSetup args = baseArgs(4, false);
    std::vector<uint8_t> palette = makePalette(4);
    args.rows.palette = palette.data();
    args.facts.comment = "written at the close";
    args.facts.fileDate = date;
    args.facts.fileTime = time;
    args.target.name = path.c_str();
    args.target.copyDate = true;
    void* context = openWith(pmtFormat, args);
    ASSERT_NE(context, nullptr);
    for (const auto& line : makePicture(kWidth, kHeight, 4, palette, true))
        EXPECT_TRUE(pmtFormat.writeLine(context, line.data()));
    EXPECT_EQ(pmtFormat.close(context), OutputResult::done);
    uint16_t fileDate = 0, fileTime = 0;
    ASSERT_TRUE(fileDosStamp(path, fileDate, fileTime));
    EXPECT_EQ(fileDate, date);
    EXPECT_EQ(fileTime, time);
}

// When no line could be decoded the driver gives the output up: the file holding
// only a header is removed, and the old file of that name stays as it was.
TEST(PmtWriter, DiscardRemovesTheFile) {
    for (int lines : {0, 1}) {
        SCOPED_TRACE(lines);
        TempDir dir;
        const std::string path = dir.file("OUT.PMT");
        writeFileBytes(path, "an older file of that name");
        WriterSetup args = baseArgs(24, true);
        args.facts.comment = "never written";
        args.target.name = path.c_str();
        EventLog log;
        args.events = log.sink();
        void* context = openWith(pmtFormat, args);
        ASSERT_NE(context, nullptr);
        Picture picture = makePicture(kWidth, kHeight, 24, {}, false);
        for (int y = 0; y < lines; ++y) EXPECT_TRUE(pmtFormat.writeLine(context, picture[y].data()));
        pmtFormat.discard(context);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT.PMT"});
        EXPECT_EQ(dir.read("OUT.PMT"), "an older file of that name");
        EXPECT_TRUE(log.events().empty());
    }
}

}  // namespace
