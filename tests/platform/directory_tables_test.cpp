// The directory tables: a folder of thousands of names read once in a run for every
// lookup, find first and listing, kept in step with the run's own changes; read
// afresh outside a run. Counted by the reads, not timed.
#include "platform/directory_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dos_search.h"
#include "platform/scratch_files.h"
#include "support/temp_dir.h"

namespace {

constexpr int kNames = 3000;

// "p12.pic" for 12 (or "P12.PIC", as DOS forms names).
std::string pictureName(int number, bool dos = false) {
    char name[32];
    std::snprintf(name, sizeof name, dos ? "P%d.PIC" : "p%d.pic", number);
    return name;
}

// A fresh directory of kNames empty files p1.pic ... in small letters, the current
// one while the test runs, so that paths are relative and only it is read.
class DirectoryTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        for (int i = 1; i <= kNames; ++i) ASSERT_TRUE(writeFileBytes(dir.file(pictureName(i)), ""));
        ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        setNameStyle(NameStyle::dos);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldDir.c_str()), 0); }
    TempDir dir;
    std::string oldDir;
};

TEST_F(DirectoryTablesTest, AFolderIsReadOnceForEveryLookup) {
    DirectoryTables tables;
    const long before = directoryReads();
    int found = 0;
    for (int i = 1; i <= kNames; ++i) {
        const std::string name = pictureName(i);
        const std::string dosName = pictureName(i, true);
        // Upper-case names, as DOS forms them, find the files in small letters.
        EXPECT_EQ(hostPath(dosName), name);
        DosSearch search;
        if (dosFindFirst(dosName.c_str(), 0, search) == 0 && search.foundName == dosName && dosFoundHostPath(search) == name)
            ++found;
    }
    EXPECT_EQ(found, kNames);
    DosSearch all;
    int listed = 0;
    for (int code = dosFindFirst("*.*", 0, all); code == 0; code = dosFindNext(all)) ++listed;
    EXPECT_EQ(listed, kNames);  // the folder "sub" is no ordinary file
    EXPECT_EQ(directoryReads() - before, 1);

    // Another name of a folder read already shares its table: "sub" is read once.
    EXPECT_EQ(hostPath("SUB\\NEW.PIC"), "sub/NEW.PIC");
    EXPECT_EQ(hostPath(".\\SUB\\NEW.PIC"), "./sub/NEW.PIC");
    EXPECT_EQ(directoryReads() - before, 2);
}

// What the run makes and removes through the platform is in the tables without a
// second read; what another program makes meanwhile is not, until the next run.
TEST_F(DirectoryTablesTest, TheRunsOwnChangesNeedNoSecondRead) {
    {
        DirectoryTables tables;
        EXPECT_EQ(hostPath("P1.PIC"), "p1.pic");
        const long before = directoryReads();
        std::string scratch;
        DosFilePtr made = dosCreateScratch("new.bmp", false, scratch);
        ASSERT_TRUE(made);
        made.reset();
        ASSERT_EQ(dosReplace(scratch, "new.bmp"), 0);
        EXPECT_EQ(hostPath("NEW.BMP"), "new.bmp");
        ASSERT_EQ(dosRemove("P1.PIC"), 0);
        EXPECT_EQ(hostPath("P1.PIC"), "P1.PIC");  // gone: a new name keeps its spelling
        DosSearch search;
        EXPECT_EQ(dosFindFirst("P1.PIC", 0, search), kDosFileNotFound);
        ASSERT_TRUE(writeFileBytes(dir.file("behind.pic"), ""));
        EXPECT_EQ(hostPath("BEHIND.PIC"), "BEHIND.PIC");
        EXPECT_EQ(directoryReads(), before);
    }
    // Outside a run every look reads the folder afresh.
    const long before = directoryReads();
    EXPECT_EQ(hostPath("BEHIND.PIC"), "behind.pic");
    EXPECT_EQ(hostPath("NEW.BMP"), "new.bmp");
    EXPECT_EQ(directoryReads() - before, 2);
}

// A plain name finds the entry of exactly its spelling first, then the first in the
// directory's order that a DOS drive takes for it.
TEST(DirectorySearch, ExactSpellingBeforeOtherCases) {
    TempDir dir;
    for (const char* name : {"x.pic", "X.PIC", "Only.Pic"}) ASSERT_TRUE(writeFileBytes(dir.file(name), name));
    setNameStyle(NameStyle::dos);
    DirectoryTables tables;
    struct Case {
        const char* query;
        const char* host;  // the entry found
    };
    const Case cases[] = {
        {"x.pic", "x.pic"},
        {"X.PIC", "X.PIC"},
        {"ONLY.PIC", "Only.Pic"},
        {"only.pic", "Only.Pic"},
    };
    for (const Case& c : cases) {
        DosSearch search;
        ASSERT_EQ(dosFindFirst((dir.path() + "/" + c.query).c_str(), 0, search), 0) << c.query;
        EXPECT_EQ(dosFoundHostPath(search), dir.path() + "/" + c.host) << c.query;
        EXPECT_EQ(hostPath(dir.path() + "/" + c.query), dir.path() + "/" + c.host) << c.query;
    }
    // Neither spelling exact: the first of the two in the directory's order.
    DosSearch search;
    ASSERT_EQ(dosFindFirst((dir.path() + "/X.pic").c_str(), 0, search), 0);
    const std::string first = dosFoundHostPath(search);
    EXPECT_TRUE(first == dir.path() + "/x.pic" || first == dir.path() + "/X.PIC") << first;
    EXPECT_EQ(hostPath(dir.path() + "/X.pic"), first);
}

}  // namespace
