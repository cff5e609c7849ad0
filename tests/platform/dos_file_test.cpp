// The DOS directory search and file streams on the host: which entries a search
// with attribute mask 0 finds, text-mode line ends, stream buffers, writes at an
// offset, streams into a sink and the held-open temporary file; the moment of a
// packed stamp.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/dos_search.h"
#include "support/temp_dir.h"

namespace {

// The tests run the DOS calls inside a fresh temporary directory and compare the outcome with what
// the host holds. For the searches the reference is the host's own directory listing or a result
// code. The stream tests write through dosOpen, dosWrite, dosPrintf and dosWriteAt, and read a
// file back only after dosClose, because until then bytes may still wait in the stream's buffer.
// No state passes from one test to the next.
TEST(DosFindFirst, MaskZeroFindsRegularFilesInListingOrder) {
    TempDir dir;
    const std::vector<std::string> files = {"a.pic", "Mixed.Tif", "README", "z.q0"};
    for (const std::string& name : files) dir.write(name, "");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write(".hidden", "");
    ASSERT_EQ(symlink("sub", dir.file("linkdir").c_str()), 0);
    ASSERT_EQ(symlink("a.pic", dir.file("linkfile").c_str()), 0);  // a link to a file is that file
    ASSERT_EQ(symlink("gone", dir.file("dangling").c_str()), 0);

    std::vector<std::string> expected;
    DIR* d = opendir(dir.path().c_str());
    ASSERT_NE(d, nullptr);
    // readdir promises no sorted order, so the reference comes from the same finished directory
    // that the search will walk.
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        // Drops ".", "..", the directory, the hidden file, the link to a directory and the
        // dangling link; five names remain.
        if (name != "linkfile" && std::find(files.begin(), files.end(), name) == files.end()) continue;
        expected.push_back(dosUpperCase(name));
    }
    closedir(d);

    DosSearch search;
    std::vector<std::string> found;
    int code = dosFindFirst((dir.path() + "\\*.*").c_str(), 0, search);
    // The bound lets one surplus name in: with five expected, a search that never ends stops at
    // six and fails the comparison instead of hanging.
    for (; code == 0 && found.size() <= expected.size(); code = dosFindNext(search)) found.push_back(search.foundName);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(code, kDosNoMoreFiles);
}

TEST(DosFindFirst, ErrorCodes) {
    TempDir dir;
    dir.write("file", "");
    ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0755), 0);
    struct Case {
        std::string query;
        int code;
    };
    // The entries exist in lower case and are asked for in upper case, so the lookup must ignore
    // case. A pattern in an empty directory and a plain name that is absent give different codes.
    const Case cases[] = {
        {dir.path() + "\\NODIR\\*.*", kDosPathNotFound},
        {dir.path() + "\\FILE\\*.*", kDosPathNotFound},   // a file is no directory
        {dir.path() + "\\EMPTY\\*.*", kDosNoMoreFiles},
        {dir.path() + "\\NONE.PIC", kDosFileNotFound},
    };
    for (const Case& c : cases) {
        DosSearch search;
        EXPECT_EQ(dosFindFirst(c.query.c_str(), 0, search), c.code) << c.query;
    }
}

TEST(DosStreams, TextModeWritesCrLf) {
    TempDir dir;
    struct Case {
        const char* mode;
        const char* expected;
    };
    // The four line feeds each gain a carriage return in text mode, so 7 bytes become 11; "wb"
    // leaves them at 7.
    const Case cases[] = {
        {"w", "a\r\nb\r\n\r\n7\r\n"},
        {"wt", "a\r\nb\r\n\r\n7\r\n"},
        {"wb", "a\nb\n\n7\n"},
    };
    for (const Case& c : cases) {
        // The modes share one path, so bytes left over from a longer earlier file would show in
        // the "wb" case.
        std::string path = dir.file("out.txt");
        DosFilePtr file = dosOpen(path.c_str(), c.mode);
        ASSERT_TRUE(file) << c.mode;
        // The result counts the caller's items, not the bytes stored: 5 even where text mode
        // stores 8.
        EXPECT_EQ(dosWrite("a\nb\n\n", 1, 5, *file), 5u);
        EXPECT_EQ(dosPrintf(*file, "%d\n", 7), 2);
        EXPECT_EQ(dosClose(file), 0);
        EXPECT_EQ(dir.read("out.txt"), c.expected) << c.mode;
    }
}

TEST(DosStreams, OpenRefusesDirectoriesAndMissingFiles) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    // Some hosts let fopen open a directory for reading, so "rb" needs the refusal checked as well
    // as "wb".
    EXPECT_FALSE(dosOpen(dir.file("sub").c_str(), "rb"));
    EXPECT_FALSE(dosOpen(dir.file("sub").c_str(), "wb"));
    EXPECT_FALSE(dosOpen(dir.file("missing").c_str(), "rb"));
}

TEST(DosStreams, NewBufferKeepsWhatTheOldOneHeld) {
    TempDir dir;
    DosFilePtr file = dosOpen(dir.file("out.bin").c_str(), "wb");
    ASSERT_TRUE(file);
    dosSetBuffer(*file, 4096);
    EXPECT_EQ(dosWrite("first ", 1, 6, *file), 6u);
    dosSetBuffer(*file, 8192);  // while "first " still waits in the old buffer
    EXPECT_EQ(dosWrite("second", 1, 6, *file), 6u);
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(dir.read("out.bin"), "first second");
}

TEST(DosStreams, WriteAtGoesAfterTheBufferAndLeavesThePositionAlone) {
    TempDir dir;
    DosFilePtr file = dosOpen(dir.file("out.bin").c_str(), "wb");
    ASSERT_TRUE(file);
    dosSetBuffer(*file, 4096);
    EXPECT_EQ(dosWrite("head", 1, 4, *file), 4u);  // still in the buffer
    // The buffered "head" has to reach the file first; flushed later, it would cover "XY" again.
    EXPECT_EQ(dosWriteAt("XY", 1, 2, *file, 2), 2u);  // over part of it
    // Two items of two bytes return 2, not 4, and fill offsets 8 to 11, leaving 4 to 7 open for
    // the next two writes.
    EXPECT_EQ(dosWriteAt("ccdd", 2, 2, *file, 8), 2u);
    EXPECT_EQ(dosWriteAt("bb", 1, 2, *file, 6), 2u);
    EXPECT_EQ(dosWrite("++", 1, 2, *file), 2u);  // the stream goes on after "head"
    EXPECT_FALSE(dosError(*file));
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(dir.read("out.bin"), std::string("heXY++bbccdd"));
}

TEST(DosStreams, FailedWriteAtIsAStreamError) {
    TempDir dir;
    DosFilePtr text = dosOpen(dir.file("out.txt").c_str(), "w");
    ASSERT_TRUE(text);
    EXPECT_EQ(dosWriteAt("x", 1, 1, *text, 0), 0u);  // text mode has no byte offsets
    EXPECT_TRUE(dosError(*text));
    // The error stays with the stream, so a caller that checks only the close still learns of the
    // failed write.
    EXPECT_NE(dosClose(text), 0);
    DosFilePtr binary = dosOpen(dir.file("out.bin").c_str(), "wb");
    ASSERT_TRUE(binary);
    EXPECT_EQ(dosWriteAt("x", 1, 1, *binary, -1), 0u);
    EXPECT_TRUE(dosError(*binary));
    EXPECT_NE(dosClose(binary), 0);
}

// What a sink was handed: each write's offset and bytes, in order.
struct SinkCall {
    long offset;
    std::string bytes;
    bool operator==(const SinkCall&) const = default;
};

TEST(DosStreams, SinkStreamHandsOnEachWriteAtItsOffset) {
    std::vector<SinkCall> calls;
    DosSinkWrite record = [&calls](long offset, const void* data, std::size_t size) {
        calls.push_back({offset, std::string(static_cast<const char*>(data), size)});
        return true;
    };
    DosFilePtr file = dosOpenSink(record, false);
    ASSERT_TRUE(file);
    dosSetBuffer(*file, 4096);  // a sink's stream stays unbuffered
    EXPECT_EQ(dosWrite("head", 1, 4, *file), 4u);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(dosWriteAt("XYZ", 1, 3, *file, 6), 3u);  // past the end: the sink fills the gap
    EXPECT_EQ(dosSeek(*file, -1, SEEK_END), 0);        // the end is the last byte given
    EXPECT_EQ(dosWrite("+", 1, 1, *file), 1u);
    EXPECT_EQ(dosSeek(*file, 1, SEEK_SET), 0);
    EXPECT_EQ(dosWrite("-", 1, 1, *file), 1u);
    EXPECT_FALSE(dosError(*file));
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(calls, (std::vector<SinkCall>{{0, "head"}, {6, "XYZ"}, {8, "+"}, {1, "-"}}));

    calls.clear();
    DosFilePtr text = dosOpenSink(record, true);
    ASSERT_TRUE(text);
    EXPECT_EQ(dosPrintf(*text, "%d\n", 7), 2);
    EXPECT_EQ(dosClose(text), 0);
    std::string bytes;
    for (const SinkCall& call : calls) bytes += call.bytes;
    EXPECT_EQ(bytes, "7\r\n");
}

TEST(DosStreams, AWriteTheSinkRefusesIsAStreamError) {
    for (bool atOffset : {false, true}) {
        SCOPED_TRACE(atOffset ? "at an offset" : "in sequence");
        DosFilePtr file = dosOpenSink([](long, const void*, std::size_t) { return false; }, false);
        ASSERT_TRUE(file);
        EXPECT_EQ(atOffset ? dosWriteAt("x", 1, 1, *file, 0) : dosWrite("x", 1, 1, *file), 0u);
        EXPECT_TRUE(dosError(*file));
        EXPECT_NE(dosClose(file), 0);
    }
}

// The moment of a stamp is remembered for the zone it was asked under: the same
// stamp under another TZ is the other zone's moment, and back again the first one's.
TEST(DosStamps, TheMomentOfAStampFollowsTheZone) {
    const char* old = std::getenv("TZ");
    const std::string before = old != nullptr ? old : "";
    const uint16_t date = static_cast<uint16_t>((2001 - 1980) * 512 + 2 * 32 + 3);  // 2001-02-03
    const uint16_t time = static_cast<uint16_t>(4 * 2048 + 5 * 32 + 3);             // 04:05:06
    ::setenv("TZ", "UTC0", 1);
    const std::time_t utc = dosStampMoment(date, time);
    EXPECT_EQ(utc, 981173106);
    EXPECT_EQ(dosStampMoment(date, time), utc);
    ::setenv("TZ", "JST-9", 1);
    EXPECT_EQ(dosStampMoment(date, time), utc - 9 * 3600);
    ::setenv("TZ", "UTC0", 1);
    EXPECT_EQ(dosStampMoment(date, time), utc);
    if (old != nullptr) ::setenv("TZ", before.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
