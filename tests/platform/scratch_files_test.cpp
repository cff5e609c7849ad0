// Scratch files: their names, hidden and marked as ours; the lock each holds while it
// lives, a second name's too; and the removal of a killed run's files beside a
// target, found through the directory's table and told to it.
#include "platform/scratch_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory_tables.h"
#include "platform/dos_path.h"
#include "platform/scratch_names.h"
#include "support/file_times.h"
#include "support/temp_dir.h"

namespace {

// Whether another open of the file could take its lock now (as another run would).
bool lockIsFree(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A fresh directory, the current one while the test runs.
class ScratchFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        setNameStyle(NameStyle::utf8);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldDir.c_str()), 0); }
    TempDir dir;
    std::string oldDir;
};

TEST(ScratchNames, AreHiddenMarkedAndTellTheirStem) {
    struct Case {
        const char* name;
        bool ours;
        const char* stem;
    };
    const Case cases[] = {
        {".X.BMP.tovix-k3Qz9a", true, "X.BMP"},
        {".a.b.tovix-000000", true, "a.b"},
        {".X.BMP.k3Qz9a", false, ""},        // rsync's
        {"X.BMP.tovix-k3Qz9a", false, ""},   // not hidden
        {".X.BMP.tovix-k3Qz9", false, ""},   // five letters
        {".X.BMP.tovix-k3Qz9!", false, ""},  // not a letter or digit
        {"..tovix-k3Qz9a", false, ""},       // no stem
    };
    for (const Case& c : cases) {
        std::string stem;
        EXPECT_EQ(scratchStemIn(c.name, stem), c.ours) << c.name;
        if (c.ours) {
            EXPECT_EQ(stem, c.stem) << c.name;
        }
    }
    // A long name's stem leaves room for the rest, and is cut before a character.
    const std::string longName = std::string(240, 'a') + "\u00e9\u00e9.bmp";
    const std::string stem = scratchStemOf(longName);
    EXPECT_EQ(stem, std::string(240, 'a'));
    EXPECT_EQ(1 + stem.size() + kScratchMarker.size() + kScratchSuffixLength, 254u);
    EXPECT_EQ(scratchStemOf("X.BMP"), "X.BMP");
}

// The lock is held from the creation to the rename into place, the stream's close in
// between; a second name holds the old file's lock until it goes.
TEST_F(ScratchFilesTest, AScratchFileIsLockedWhileItLives) {
    std::string scratch;
    DosFilePtr made = dosCreateScratch("x.bmp", false, scratch);
    ASSERT_TRUE(made);
    std::string stem;
    ASSERT_TRUE(scratchStemIn(scratch, stem)) << scratch;
    EXPECT_EQ(stem, "x.bmp");
    EXPECT_FALSE(lockIsFree(scratch));
    made.reset();
    EXPECT_FALSE(lockIsFree(scratch));
    ASSERT_EQ(dosReplace(scratch, "x.bmp"), 0);
    EXPECT_TRUE(lockIsFree("x.bmp"));

    std::string second;
    ASSERT_EQ(dosLinkScratch("x.bmp", second), kDosLinked);
    EXPECT_TRUE(scratchStemIn(second, stem)) << second;
    EXPECT_FALSE(lockIsFree("x.bmp"));
    dosRemoveScratch(second);
    EXPECT_TRUE(lockIsFree("x.bmp"));
}

// The second name of an old target that the run which put it in place still holds
// locked for a moment: the link waits for that lock to go and takes its own, so that
// the name, which carries the old file's date, is never there unlocked for another
// run's clean-up to take for a killed run's.
TEST_F(ScratchFilesTest, ASecondNameWaitsForTheLockOfAFileJustPutInPlace) {
    ASSERT_TRUE(writeFileBytes("x.bmp", "old target"));
    backdate("x.bmp", 3600);
    const int holder = ::open("x.bmp", O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(holder);
    });
    std::string second;
    const DosLinkResult linked = dosLinkScratch("x.bmp", second);
    release.join();
    ASSERT_EQ(linked, kDosLinked);
    EXPECT_FALSE(lockIsFree(hostPath(second)));
    dosRemoveScratch(second);
    EXPECT_TRUE(lockIsFree("x.bmp"));
}

// Within a run: the killed run's file is removed and the table hears of it, without
// a second read; the live file and the young one stay.
TEST_F(ScratchFilesTest, AKilledRunsFilesGoWhenTheTargetIsWrittenAgain) {
    const std::vector<std::string> names = {".x.bmp.tovix-killed", ".x.bmp.tovix-young1", ".x.bmp.tovix-locked"};
    for (const std::string& name : names) ASSERT_TRUE(writeFileBytes(name, name));
    backdate(names[0], 61);
    backdate(names[1], 50);
    backdate(names[2], 3600);
    int live = ::open(names[2].c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    DirectoryTables tables;
    EXPECT_EQ(hostPath("x.bmp"), "x.bmp");
    const long reads = directoryReads();
    std::string scratch;
    DosFilePtr made = dosCreateScratch("x.bmp", false, scratch);
    ASSERT_TRUE(made);
    std::vector<std::string> expected = {".x.bmp.tovix-locked", ".x.bmp.tovix-young1", scratch};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.hiddenNames(), expected);
    const std::vector<uint32_t>* known = scratchEntries(directoryTable("."), "x.bmp");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->size(), 2u);
    EXPECT_EQ(directoryReads(), reads);
    made.reset();
    dosRemoveScratch(scratch);
    ::close(live);
}

}  // namespace
