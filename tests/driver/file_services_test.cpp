// File and memory services: output names, the 64 KB allocation rule, output files
// made under a temporary name and committed with a backup, and file dates.
#include "driver/file_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The lead byte 0x95 makes the 0x5C after it part of one character. The name tests use it to show
// that a path is walked by characters: a bytewise search for the last '\' would split this one in
// half.
#define HYO "\x95\x5C"  // 表, whose second byte is '\'

// Shared by the three name tests. `expected` is the whole resulting path in the first two, and
// only the part after the last separator in FileNamePart.
struct NameCase {
    const char* path;
    const char* expected;
};

// The extension starts at the last dot behind the last '\', '/' or ':'. So "A.B.PIC" loses only
// ".PIC", and "dir.x/a", with no dot after the '/', gets ".TIF" appended.
TEST(OutputNames, ReplaceExtension) {
    const NameCase cases[] = {
        {"..\\PIC\\A.PIC", "..\\PIC\\A.TIF"},
        {"..\\DIR.X\\FILE", "..\\DIR.X\\FILE.TIF"},  // the directory's dot is no extension
        {"A.B.PIC", "A.B.TIF"},
        {"A.", "A.TIF"},
        {"A", "A.TIF"},
        {".\\A", ".\\A.TIF"},
        {"dir.x/a", "dir.x/a.TIF"},
        {"A:B.PIC", "A:B.TIF"},
        {"A." HYO, "A.TIF"},                         // the trail byte 0x5C separates nothing
        {"D.X\\" HYO, "D.X\\" HYO ".TIF"},
    };
    for (const NameCase& c : cases) {
        // The function edits its argument in place, so every case works on its own copy.
        std::string path = c.path;
        replaceExtension(path, "TIF");
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

// Unlike replaceExtension, which turns "A." into "A.TIF", this leaves any name that has an
// extension dot untouched, even with nothing behind the dot.
TEST(OutputNames, AddDefaultExtension) {
    const NameCase cases[] = {
        {"A", "A.PIC"},
        {"A.", "A."},                       // an empty extension is an extension
        {"A.Q0", "A.Q0"},
        {"..\\A", "..\\A.PIC"},
        {"..", "...PIC"},                   // ".." itself has no extension dot
        {"SUB.D\\A", "SUB.D\\A.PIC"},
        {"A." HYO, "A." HYO},
    };
    for (const NameCase& c : cases) {
        std::string path = c.path;
        addDefaultExtension(path, "PIC");
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

TEST(OutputNames, FileNamePart) {
    const NameCase cases[] = {
        {"A.PIC", "A.PIC"},
        {"SUB\\A.PIC", "A.PIC"},
        {"a/b\\c.pic", "c.pic"},
        {"A:X.PIC", "X.PIC"},
        {"\\", ""},
        {"SUB\\" HYO ".PIC", HYO ".PIC"},   // not cut after the trail byte 0x5C
        {HYO "\\X", "X"},
        {"A\x95", "A\x95"},                 // a lead byte at the end is a byte of its own
    };
    for (const NameCase& c : cases) {
        std::string path = c.path;
        // fileNamePart gives an offset, not a string. For "\" it is 1, equal to the length, which
        // substr still accepts and answers with an empty string; a larger offset would throw.
        EXPECT_EQ(path.substr(fileNamePart(path)), c.expected) << c.path;
    }
}

// The limit applies to the full product. Cut to 16 bits, 300*300 = 90000 would become 24464 and
// 256*256 would become 0, and both would wrongly look small enough.
TEST(Allocation, BlocksAreAtMost64K) {
    struct Case {
        uint16_t count, size;
        bool given;
    };
    // A count of zero still yields a block, so a null result means refusal and not an empty
    // request.
    const Case cases[] = {
        {300, 300, false},
        {255, 257, true},    // exactly 65535 bytes
        {256, 256, false},   // 65536 bytes
        {0, 4, true},
    };
    for (const Case& c : cases) {
        CapturedOutput out;
        std::unique_ptr<char[]> block = callocOrWarn<char>(c.count, c.size);
        EXPECT_EQ(block != nullptr, c.given) << c.count << "*" << c.size;
        // A refusal names both factors as they were passed, such as 300*300, and not their
        // product. A granted request must print nothing.
        std::string message = c.given ? "" : toCp932("必要なメモリ(" + std::to_string(c.count) + "*" + std::to_string(c.size) + ")を確保できないよお(T^T)\n");
        EXPECT_EQ(out.text(), message);
    }
    // What is given is zeroed.
    std::unique_ptr<uint32_t[]> words = callocOrWarn<uint32_t>(64);
    ASSERT_TRUE(words);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(words[i], 0u);
}

TEST(Streams, FailuresAreReported) {
    TempDir dir;
    {
        // The block ends this capture before the loop below starts its own.
        CapturedOutput out;
        std::string path = dir.file("missing.pic");
        EXPECT_FALSE(fopenOrWarn(path.c_str(), "rb"));
        EXPECT_EQ(out.text(), toCp932(path + " をオープンできないよお(T^T)\n"));
    }
    // A full device: the write that cannot be completed, or the data left for the
    // close, ends the program with the write-error message.
    for (bool atClose : {false, true}) {
        CapturedOutput out;
        DosFilePtr full = dosOpen("/dev/full", "wb");
        if (!full) GTEST_SKIP() << "no /dev/full";
        // Ten bytes fit in the stream's buffer, so the write succeeds and the error appears only
        // at the close. A megabyte overflows the buffer, so the write itself fails.
        std::vector<char> data(atClose ? 10 : 1 << 20, 'x');
        int status = exitStatusOf([&] {
            fwriteOrExit(data.data(), 1, data.size(), *full);
            closeOrExit(full);
        });
        EXPECT_EQ(status, 1) << atClose;
        EXPECT_EQ(out.text(), toCp932("ファイル書き込みでエラー\n")) << atClose;
    }
}

// Output files in a directory of their own; paths are given DOS style.
class OutputFiles : public ::testing::Test {
protected:
    // Only the last separator is a '\'; the directory in front keeps the host's form. The file
    // functions therefore have to cope with mixed separators.
    std::string dosPath(const std::string& name) const { return dir.path() + "\\" + name; }
    TempDir dir;
};

// Three ways the first temporary name can be occupied. In each one createOutputFile must move on
// to number 001.
enum class Obstacle { Directory, DanglingLink, HeldOpen };

TEST_F(OutputFiles, TemporaryNameSkipsWhatCannotBeWritten) {
    for (Obstacle obstacle : {Obstacle::Directory, Obstacle::DanglingLink, Obstacle::HeldOpen}) {
        TempDir fresh;
        std::string first = fresh.file("vxq$$000.bak");
        // Declared outside the switch so that the stream stays open until the end of the
        // iteration; closed earlier, it would no longer block the name.
        DosFilePtr holder;
        switch (obstacle) {
            case Obstacle::Directory: ASSERT_EQ(mkdir(first.c_str(), 0755), 0); break;
            case Obstacle::DanglingLink: ASSERT_EQ(symlink("nowhere", first.c_str()), 0); break;
            case Obstacle::HeldOpen: holder = dosOpenHeld(first.c_str()); ASSERT_TRUE(holder); break;
        }
        std::string temp;
        DosFilePtr stream = createOutputFile(fresh.path() + "\\X.TIF", temp);
        ASSERT_TRUE(stream) << static_cast<int>(obstacle);
        EXPECT_EQ(temp, fresh.path() + "\\vxq$$001.bak");
        EXPECT_TRUE(fresh.exists("vxq$$001.bak"));
        struct stat info;
        // lstat looks at the link itself. stat would follow it to the missing "nowhere" and fail
        // even though the link is still there.
        EXPECT_EQ(lstat(first.c_str(), &info), 0);  // the obstacle itself is left as it was
        discardOutputFile(stream, temp);
        EXPECT_FALSE(fresh.exists("vxq$$001.bak"));
    }
}

TEST_F(OutputFiles, StaleTemporaryFileIsEmptiedAndReused) {
    dir.write("vxq$$000.bak", "left over from an earlier run");
    std::string temp;
    DosFilePtr stream = createOutputFile(dosPath("X.TIF"), temp);
    ASSERT_TRUE(stream);
    EXPECT_EQ(temp, dosPath("vxq$$000.bak"));
    // Read while the stream is still open: the old content goes when the file is created, not at
    // the commit.
    EXPECT_EQ(dir.read("vxq$$000.bak"), "");
}

TEST_F(OutputFiles, NothingWhenEveryTemporaryNameIsTaken) {
    // Directories take numbers 000 to 009. An eleventh attempt would find 010 free and succeed, so
    // this also pins the number of attempts to ten.
    for (int n = 0; n < 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "vxq$$%03d.bak", n);
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
    }
    // Starts non-empty to show that a failure clears the name and doesn't merely leave it alone.
    std::string temp = "unchanged?";
    EXPECT_FALSE(createOutputFile(dosPath("X.TIF"), temp));
    EXPECT_EQ(temp, "");
}

// The first target would have vxq$$000.bak as its backup; the second is that same name when case
// is ignored, as on a DOS drive. Number 000 must be skipped for both.
TEST_F(OutputFiles, TemporaryNameIsNeverTheTargetOrItsBackup) {
    for (const char* target : {"vxq$$000.tif", "VXQ$$000.BAK"}) {
        TempDir fresh;
        std::string path = fresh.path() + "\\" + target;
        std::string temp;
        DosFilePtr stream = createOutputFile(path, temp);
        ASSERT_TRUE(stream) << target;
        EXPECT_EQ(temp, fresh.path() + "\\vxq$$001.bak") << target;
        fwriteOrExit("new", 1, 3, *stream);
        commitOutputFile(stream, temp, path);
        EXPECT_EQ(fresh.read(target), "new") << target;
        EXPECT_EQ(fresh.list(), std::vector<std::string>{target});
    }
}

// The older backup is given up, the old target takes its name, and the temporary file then becomes
// the target. Only one generation is kept.
TEST_F(OutputFiles, FinishKeepsTheOldTargetAsBackup) {
    dir.write("X.TIF", "old target");
    dir.write("X.bak", "older backup");
    dir.write("vxq$$000.bak", "new picture");
    EXPECT_EQ(finishOutputFile(dosPath("vxq$$000.bak"), dosPath("X.TIF")), 0);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"X.TIF", "X.bak"}));
    EXPECT_EQ(dir.read("X.TIF"), "new picture");
    EXPECT_EQ(dir.read("X.bak"), "old target");
}

TEST_F(OutputFiles, FinishWithoutTargetJustRenames) {
    dir.write("vxq$$000.bak", "new picture");
    EXPECT_EQ(finishOutputFile(dosPath("vxq$$000.bak"), dosPath("X.TIF")), 0);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"X.TIF"});
    EXPECT_EQ(dir.read("X.TIF"), "new picture");
}

TEST_F(OutputFiles, CommitLeavesOnlyTheTarget) {
    std::string temp;
    DosFilePtr stream = createOutputFile(dosPath("X.TIF"), temp);
    ASSERT_TRUE(stream);
    fwriteOrExit("picture", 1, 7, *stream);
    commitOutputFile(stream, temp, dosPath("X.TIF"));
    // The commit closes the stream and leaves the pointer empty, so the caller has nothing more to
    // close.
    EXPECT_FALSE(stream);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"X.TIF"});
    EXPECT_EQ(dir.read("X.TIF"), "picture");
}

// The data goes to the temporary file until a commit, so a discard costs the target nothing and
// makes no backup.
TEST_F(OutputFiles, DiscardLeavesTheTargetAlone) {
    dir.write("X.TIF", "old target");
    std::string temp;
    DosFilePtr stream = createOutputFile(dosPath("X.TIF"), temp);
    ASSERT_TRUE(stream);
    fwriteOrExit("half", 1, 4, *stream);
    discardOutputFile(stream, temp);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"X.TIF"});
    EXPECT_EQ(dir.read("X.TIF"), "old target");
}

// Year from 1980 in the top 7 bits, then 4 bits of month and 5 of day: 2001-02-03 gives 21*512 +
// 2*32 + 3 = 10819.
uint16_t packDate(int year, int month, int day) { return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day); }
// Seconds are stored in steps of two, so 4:05:06 gives 8192 + 160 + 3 = 8355. An odd second would
// be rounded down.
uint16_t packTime(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>(hours * 2048 + minutes * 32 + seconds / 2);
}

// Each write that reaches the host renews the file's modification time, so the stamp has to
// outlast both the flush and the data written out by the commit's close.
TEST_F(OutputFiles, StampSetBeforeTheLastWritesIsWhatTheFileCarries) {
    const uint16_t date = packDate(2001, 2, 3);
    const uint16_t time = packTime(4, 5, 6);
    std::string temp;
    DosFilePtr stream = createOutputFile(dosPath("X.TIF"), temp);
    ASSERT_TRUE(stream);
    EXPECT_EQ(setFileStamp(*stream, date, time), 0);
    fwriteOrExit("after the stamp", 1, 15, *stream);
    EXPECT_EQ(dosFlush(*stream), 0);
    fwriteOrExit(" and more", 1, 9, *stream);
    commitOutputFile(stream, temp, dosPath("X.TIF"));

    struct stat info;
    ASSERT_EQ(stat(dir.file("X.TIF").c_str(), &info), 0);
    // The stamp words hold local time, hence localtime_r; tm_year counts from 1900 and tm_mon from
    // 0.
    std::tm local{};
    ASSERT_NE(localtime_r(&info.st_mtime, &local), nullptr);
    EXPECT_EQ(packDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), date);
    EXPECT_EQ(packTime(local.tm_hour, local.tm_min, local.tm_sec), time);

    // Read back through the file services, the same words.
    DosFilePtr back = dosOpen(dosPath("X.TIF").c_str(), "rb");
    ASSERT_TRUE(back);
    uint16_t gotDate = 0, gotTime = 0;
    EXPECT_EQ(getFileStamp(*back, gotDate, gotTime), 0);
    EXPECT_EQ(gotDate, date);
    EXPECT_EQ(gotTime, time);
}

}  // namespace
