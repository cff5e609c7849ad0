// What the TIFF, BMP and raw writers share through their format rows: the output is
// written under a temporary name and committed at the close with the old target
// kept as ".bak", given up without a trace by discard, refused cleanly when memory
// runs out, and never committed after a failed write, which the line or the close
// reports.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "base/output_files.h"
#include "cli/program_events.h"
#include "support/refuse_one.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "writers/bmp_writer.h"
#include "writers/raw_writer.h"
#include "writers/tiff_writer.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

struct FormatCase {
    const char* name;
    const FormatWriter* format;
    const char* target;
};

const FormatCase kFormats[] = {
    {"TIF", &tiffFormat, "PIC.TIF"},
    {"BMP", &bmpFormat, "PIC.BMP"},
    {"Q0", &rawFormat, "PIC.Q0"},
};

const char* const kOldTarget = "the picture converted last time";

WriterSetup rgbArgs(const std::string& path, int16_t width, int16_t height) {
    WriterSetup args;
    args.target.name = path.c_str();
    args.rows.depth = 24;
    args.rows.width = width;
    args.rows.height = height;
    return args;
}

void writeLines(const FormatWriter& format, void* context, int width, int height) {
    for (int y = 0; y < height; ++y) EXPECT_TRUE(format.writeLine(context, testLine(width, y).data())) << "line " << y;
}

// The temporary files of outputs are hidden names beside their targets.
bool hasTemporaryFile(const TempDir& dir) { return !dir.hiddenNames().empty(); }

TEST(WriterOutputFile, CloseCommitsAndKeepsTheOldTargetAsBackup) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.target, kOldTarget);
        dir.write("PIC.bak", "an older backup");
        std::string path = dir.file(c.target);
        void* context = openWith(*c.format, rgbArgs(path, 8, 4));
        ASSERT_NE(context, nullptr);
        writeLines(*c.format, context, 8, 4);
        // Until the close the output lives under its temporary name.
        EXPECT_EQ(dir.hiddenNames().size(), c.format == &rawFormat ? 2u : 1u);  // Q0 with its info file
        EXPECT_EQ(dir.read(c.target), kOldTarget);
        EXPECT_EQ(c.format->close(context), OutputResult::done);
        EXPECT_EQ(dir.read("PIC.bak"), kOldTarget);
        EXPECT_NE(dir.read(c.target), kOldTarget);
        EXPECT_FALSE(hasTemporaryFile(dir));
    }
}

TEST(WriterOutputFile, DiscardLeavesTheTargetAsItWas) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.target, kOldTarget);
        std::string path = dir.file(c.target);
        void* context = openWith(*c.format, rgbArgs(path, 8, 4));
        ASSERT_NE(context, nullptr);
        writeLines(*c.format, context, 8, 1);
        c.format->discard(context);
        EXPECT_EQ(dir.read(c.target), kOldTarget);
        EXPECT_FALSE(dir.exists("PIC.bak"));
        EXPECT_FALSE(hasTemporaryFile(dir));
    }
}

// A decoder short of memory hands on fewer lines than announced: the file still
// has every line its header states, the missing ones zero (BMP's rows stay zero).
TEST(WriterOutputFile, MissingLinesAreMadeUpWithZeros) {
    const struct {
        FormatCase format;
        std::size_t pixelStart;
    } cases[] = {{kFormats[0], 256}, {kFormats[2], 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.name);
        TempDir dir;
        std::string path = dir.file(c.format.target);
        void* context = openWith(*c.format.format, rgbArgs(path, 8, 5));
        ASSERT_NE(context, nullptr);
        writeLines(*c.format.format, context, 8, 2);
        EXPECT_EQ(c.format.format->close(context), OutputResult::done);
        std::string file = dir.read(c.format.target);
        ASSERT_EQ(file.size(), c.pixelStart + 5 * 8 * 3);
        EXPECT_NE(file.substr(c.pixelStart, 2 * 24).find_first_not_of('\0'), std::string::npos);
        EXPECT_TRUE(allZero(file, c.pixelStart + 2 * 24, file.size()));
    }
}

// The date is the input's, which the facts carry; the file takes it only when the
// target asks for it (-d), and keeps the time it was written otherwise.
TEST(WriterOutputFile, OutputCarriesTheInputsDateWhenTheTargetCopiesIt) {
    // 1996-03-04 05:06:08 in the packed DOS form.
    const uint16_t date = (1996 - 1980) * 512 + 3 * 32 + 4;
    const uint16_t time = 5 * 2048 + 6 * 32 + 8 / 2;
    for (const FormatCase& c : kFormats) {
        for (bool copyDate : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (copyDate ? " copying the date" : ""));
            TempDir dir;
            std::string path = dir.file(c.target);
            WriterSetup args = rgbArgs(path, 8, 2);
            args.target.copyDate = copyDate;
            args.facts.fileDate = date;
            args.facts.fileTime = time;
            void* context = openWith(*c.format, args);
            ASSERT_NE(context, nullptr);
            writeLines(*c.format, context, 8, 2);
            EXPECT_EQ(c.format->close(context), OutputResult::done);
            struct stat info;
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            std::tm parts{};
            ::localtime_r(&info.st_mtime, &parts);
            if (!copyDate) {
                EXPECT_GT(parts.tm_year + 1900, 2000);
                continue;
            }
            EXPECT_EQ(parts.tm_year + 1900, 1996);
            EXPECT_EQ(parts.tm_mon + 1, 3);
            EXPECT_EQ(parts.tm_mday, 4);
            EXPECT_EQ(parts.tm_hour, 5);
            EXPECT_EQ(parts.tm_min, 6);
            EXPECT_EQ(parts.tm_sec, 8);
        }
    }
}

TEST(WriterOutputFile, NegativeSizeIsRefusedBeforeAnythingIsMade) {
    struct Size {
        int16_t width, height;
    };
    const Size sizes[] = {{-1, 4}, {8, -1}, {-32768, -32768}};
    for (const FormatCase& c : kFormats) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.width) + " x " + std::to_string(size.height));
            TempDir dir;
            std::string path = dir.file(c.target);
            EXPECT_EQ(openWith(*c.format, rgbArgs(path, size.width, size.height)), nullptr);
            EXPECT_TRUE(dir.list().empty());
        }
    }
}

TEST(WriterOutputFile, OpenWithoutMemoryGivesNothing) {
    struct Case {
        const FormatCase& format;
        uint16_t count, size;     // the refused request (size 0: any size)
        const char* message;      // what the open tells, as the program prints it
    };
    // Whether the refusal comes before or after the temporary file was made, none is
    // left.
    const Case cases[] = {
        {kFormats[0], 641, 3, "必要なメモリ(641*3)を確保できないよお(T^T)\n"},  // TIFF line buffer
        {kFormats[2], 641, 3, "必要なメモリ(641*3)を確保できないよお(T^T)\n"},  // raw line buffer
        {kFormats[1], 1924, 1, "必要なメモリ(1924*1)を確保できないよお(T^T)\n"},  // BMP row, before the file
        {kFormats[0], 1, 0, nullptr},  // the context records
        {kFormats[1], 1, 0, nullptr},
        {kFormats[2], 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name) + " refusing " + std::to_string(c.count));
        TempDir dir;
        dir.write(c.format.target, kOldTarget);
        std::string path = dir.file(c.format.target);
        refusedCount = c.count;
        refusedSize = c.size;
        setAllocationFilter(refuseOne);
        CapturedOutput out;
        WriterSetup args = rgbArgs(path, 641, 2);
        args.events = programEvents();
        void* context = openWith(*c.format.format, args);
        setAllocationFilter(nullptr);
        EXPECT_EQ(context, nullptr);
        if (c.message != nullptr) EXPECT_EQ(out.text(), toCp932(c.message));
        else EXPECT_EQ(out.text().rfind(toCp932("必要なメモリ(1*"), 0), 0u) << out.text();
        EXPECT_EQ(dir.read(c.format.target), kOldTarget);
        EXPECT_FALSE(dir.exists("PIC.bak"));
        EXPECT_FALSE(hasTemporaryFile(dir));
    }
}

// A write that fails is told (the writeError event, printed here as the program
// prints it) and reported by the line or the close that met it; nothing ends the
// program. The output is not committed, and once the writer is let go (discarded
// after the failed line, or by the close itself) the directory holds the old
// target alone: no temporary file, no backup, no info file.
TEST(WriterOutputFile, FailedWriteIsReportedAndCommitsNothing) {
    // 640 x 400 pictures of 3 bytes a pixel; the stream reaches the disk in blocks
    // of 24,576 bytes, so the last block starts at 761,856 and a limit beyond it is
    // met only by the flush of the close.
    struct Case {
        const FormatCase& format;
        long limit;
        const char* output;  // the child's markers and the messages, in UTF-8
    };
    const Case cases[] = {
        // A line crosses the limit.
        {kFormats[0], 300000, "<opened>ファイル書き込みでエラー\n<line failed>"},
        {kFormats[2], 300000, "<opened>ファイル書き込みでエラー\n<line failed>"},
        // Every line went into the buffer; only the flush of the close fails.
        {kFormats[0], 765000, "<opened><lines>ファイル書き込みでエラー\n<writeFailed>"},
        {kFormats[2], 765000, "<opened><lines>ファイル書き込みでエラー\n<writeFailed>"},
        // The BMP writes every row at its place in the file: the first row past the
        // limit fails.
        {kFormats[1], 300000, "<opened>ファイル書き込みでエラー\n<line failed>"},
        // The info file cannot be completed: no output is begun.
        {kFormats[2], 20, "ファイル書き込みでエラー\n<not opened>"},
        // The BMP headers cannot reach the disk: the open gives up with its own message.
        {kFormats[1], 40, "BMP出力で書込みエラー\n<not opened>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name) + " limit " + std::to_string(c.limit));
        TempDir dir;
        dir.write(c.format.target, kOldTarget);
        std::string path = dir.file(c.format.target);
        ChildResult child = runWithFileSizeLimit(c.limit, [&] {
            WriterSetup args = rgbArgs(path, 640, 400);
            args.events = programEvents();
            void* context = openWith(*c.format.format, args);
            if (context == nullptr) {
                markReached("<not opened>");
                return;
            }
            markReached("<opened>");
            for (int y = 0; y < 400; ++y) {
                if (!c.format.format->writeLine(context, testLine(640, y).data())) {
                    markReached("<line failed>");
                    // As the driver does: nothing more is written, the output is given up.
                    c.format.format->discard(context);
                    return;
                }
            }
            markReached("<lines>");
            markReached(closeMarker(c.format.format->close(context)));
        });
        // The child returned from its body: no writer ended it. Its end runs no
        // destructor, so what the writer did not remove itself would still be there.
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.output, toCp932(c.output));
        EXPECT_EQ(dir.list(), std::vector<std::string>{c.format.target});
        EXPECT_EQ(dir.read(c.format.target), kOldTarget);
    }
}

}  // namespace
