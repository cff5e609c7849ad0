// Output files made under a temporary name and committed with a backup, alone and
// in groups, the names they refuse, and the date a committed file carries.
#include "base/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "base/file_dates.h"
#include "platform/dos_path.h"
#include "support/event_log.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Output files in a directory of their own; paths are given DOS style.
class OutputFiles : public ::testing::Test {
protected:
    // The name may hold a backslash of its own, as "missing\\X.TIF" does below. TempDir's own
    // calls take the bare name instead.
    std::string dosPath(const std::string& name) const { return dir.path() + "\\" + name; }
    // A finished output of the given bytes for the target, not yet committed.
    OutputFile made(const std::string& target, const std::string& bytes, Backup backup = Backup::keep) {
        // The ASSERT macros return without a value and cannot stand in a function that returns
        // one, so a failed creation is only noted here and the stream is tested before the write.
        OutputFile output;
        EXPECT_TRUE(createOutputFile(output, dosPath(target), backup, log.sink()));
        if (output.stream) dosWrite(bytes.data(), 1, bytes.size(), *output.stream);
        return output;
    }
    // Gives 0 when the name cannot be looked up. With lstat a symbolic link would give its own
    // number, not that of the file it points to.
    ino_t inode(const std::string& name) const {
        struct stat info {};
        return ::lstat(dir.file(name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // The fixture outlives the locals of a test body, so the directory and the log are still there
    // when an OutputFile goes out of scope.
    TempDir dir;
    EventLog log;
};

TEST_F(OutputFiles, TemporaryFileIsHiddenUniqueAndNew) {
    // A name another program might have planted, and a hard link to a precious file.
    dir.write("precious.txt", "keep me");
    // Both names now stand for one inode: opening the .bak name for writing and truncating it
    // would destroy the text of precious.txt too.
    ASSERT_EQ(::link(dir.file("precious.txt").c_str(), dir.file("vxq$$000.bak").c_str()), 0);
    // All twenty are open at once for the same target, so each has to find a name that none of the
    // others holds.
    std::vector<OutputFile> outputs(20);
    std::vector<std::string> names;
    for (OutputFile& output : outputs) {
        ASSERT_TRUE(createOutputFile(output, dosPath("X.TIF"), Backup::keep, log.sink()));
        std::string name = output.tempPath.substr(output.tempPath.rfind('\\') + 1);
        // Searching backwards from position 0 can match only there, which makes this a test of the
        // prefix. The leading dot is what hides the file on Unix.
        EXPECT_EQ(name.rfind(".X.TIF.", 0), 0u) << name;
        dosWrite("new", 1, 3, *output.stream);
        names.push_back(name);
    }
    // std::unique drops only equal neighbours, hence the sort; getting end() back means no name
    // came twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    outputs.clear();  // let go of without a commit: every temporary file goes
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"precious.txt", "vxq$$000.bak"}));
    EXPECT_EQ(dir.read("precious.txt"), "keep me");
}

TEST_F(OutputFiles, LongNameGetsAShortTemporaryName) {
    // A dot on either side already makes 252 characters of the 255 bytes file systems commonly
    // allow, too few for a long unique ending, so the target's name cannot go whole into the
    // temporary one.
    const std::string target(250, 'L');
    OutputFile output = made(target, "long");
    ASSERT_TRUE(output.stream);
    EXPECT_EQ(commitOutputFile(output), OutputResult::done);
    EXPECT_EQ(dir.read(target), "long");
}

TEST_F(OutputFiles, CommitKeepsTheOldTargetAsBackupThroughASecondName) {
    dir.write("X.TIF", "old target");
    dir.write("X.bak", "older backup");
    // Taken before the commit, since afterwards X.TIF is a different file.
    const ino_t old = inode("X.TIF");
    OutputFile output = made("X.TIF", "new picture");
    EXPECT_EQ(commitOutputFile(output), OutputResult::done);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"X.TIF", "X.bak"}));
    EXPECT_EQ(dir.read("X.TIF"), "new picture");
    EXPECT_EQ(dir.read("X.bak"), "old target");
    EXPECT_EQ(inode("X.bak"), old);  // the very file, not a copy
    EXPECT_TRUE(output.tempPath.empty());
}

// X.BMP and X.TIF share the backup name X.bak, because the extension is replaced. With no old
// X.BMP to save, a commit that cleared X.bak first would lose the backup of the other picture.
TEST_F(OutputFiles, BackupIsTouchedOnlyWhenThereIsATargetToTakeItsPlace) {
    dir.write("X.bak", "the backup of X.TIF");
    OutputFile output = made("X.BMP", "new picture");
    EXPECT_EQ(commitOutputFile(output), OutputResult::done);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"X.BMP", "X.bak"}));
    EXPECT_EQ(dir.read("X.bak"), "the backup of X.TIF");
}

TEST_F(OutputFiles, WithoutBackupTheTargetIsReplacedInOneStep) {
    dir.write("X.PMT", "old target");
    dir.write("X.bak", "a backup");
    OutputFile output = made("X.PMT", "new picture", Backup::none);
    EXPECT_EQ(commitOutputFile(output), OutputResult::done);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"X.PMT", "X.bak"}));
    EXPECT_EQ(dir.read("X.PMT"), "new picture");
    EXPECT_EQ(dir.read("X.bak"), "a backup");
}

// The backup name X.bak differs from X.BAK only in case. A case-sensitive file system could hold
// both, yet a single file must be left, and the old bytes are not kept.
TEST_F(OutputFiles, TargetThatIsItsOwnBackupNameIsSimplyReplaced) {
    dir.write("X.BAK", "old");
    OutputFile output = made("X.BAK", "new");
    EXPECT_EQ(commitOutputFile(output), OutputResult::done);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"X.BAK"});
    EXPECT_EQ(dir.read("X.BAK"), "new");
}

enum class Obstacle { directory, link };

void plant(const TempDir& dir, const std::string& name, Obstacle obstacle) {
    // A failed ASSERT leaves only this function, not the calling test. The link's target is never
    // created, so a check that follows links would find nothing there and take the name for free.
    if (obstacle == Obstacle::directory) ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0);
    else ASSERT_EQ(::symlink("elsewhere", dir.file(name).c_str()), 0);
}

// A name that is not a regular file is never replaced: refused at the open, and at
// the commit when it appeared since, with the name in the message and nothing left.
TEST_F(OutputFiles, NamesThatAreNoRegularFilesAreRefused) {
    struct Case {
        const char* blocked;  // the name that is no regular file
        bool targetExists;    // X.TIF is there as a file
    };
    // X.bak is wanted only when there is an old target to save, so that case needs X.TIF in place;
    // in the other the obstacle itself has the target's name.
    const Case cases[] = {{"X.TIF", false}, {"X.bak", true}};
    for (const Case& c : cases) {
        for (Obstacle obstacle : {Obstacle::directory, Obstacle::link}) {
            for (bool atCommit : {false, true}) {
                SCOPED_TRACE(std::string(c.blocked) + (obstacle == Obstacle::link ? " link" : " directory") +
                             (atCommit ? " at the commit" : " at the open"));
                TempDir fresh;
                if (c.targetExists) fresh.write("X.TIF", "old target");
                if (!atCommit) plant(fresh, c.blocked, obstacle);
                std::vector<std::string> before = fresh.list();
                EventLog events;
                OutputFile output;
                bool opened = createOutputFile(output, fresh.path() + "\\X.TIF", Backup::keep, events.sink());
                if (atCommit) {
                    ASSERT_TRUE(opened);
                    plant(fresh, c.blocked, obstacle);
                    before = fresh.list();
                    // The listing shows the temporary file too, and a refused commit must remove
                    // it, so it is taken out of what is expected. The name has to be found, as
                    // erasing end() is undefined.
                    before.erase(std::find(before.begin(), before.end(), output.tempPath.substr(output.tempPath.rfind('\\') + 1)));
                    EXPECT_EQ(commitOutputFile(output), OutputResult::refused);
                } else {
                    EXPECT_FALSE(opened);
                }
                ASSERT_EQ(events.kinds(), std::vector<Event>{Event::cannotOpen});
                // The message names the obstacle: X.bak in the second case, although the output
                // was opened for X.TIF.
                EXPECT_EQ(events.events()[0].text, fresh.path() + "\\" + c.blocked);
                EXPECT_EQ(fresh.list(), before);
                if (c.targetExists) {
                    EXPECT_EQ(fresh.read("X.TIF"), "old target");
                }
            }
        }
    }
}

TEST_F(OutputFiles, MissingDirectoryIsNamedInTheMessage) {
    OutputFile output;
    EXPECT_FALSE(createOutputFile(output, dosPath("missing\\X.TIF"), Backup::keep, log.sink()));
    ASSERT_EQ(log.kinds(), std::vector<Event>{Event::cannotOpen});
    EXPECT_EQ(log.events()[0].text, dosPath("missing\\X.TIF"));
}

// An output and its info file go in as one: when the second cannot take its name
// (here its temporary file has vanished), the first is taken back, and every target
// and backup is as it was.
TEST_F(OutputFiles, FailedGroupCommitTakesEverythingBack) {
    for (bool hadTargets : {true, false}) {
        SCOPED_TRACE(hadTargets ? "old targets" : "no old targets");
        TempDir fresh;
        if (hadTargets) {
            fresh.write("X.Q0", "old output");
            fresh.write("X.FAL", "old info");
        }
        fresh.write("X.bak", "older backup");
        // Listed before the outputs are made, so the equal listing after the refusal also shows
        // that no temporary file stayed, while both objects are still in scope.
        const std::vector<std::string> before = fresh.list();
        EventLog events;
        OutputFile output, info;
        ASSERT_TRUE(createOutputFile(output, fresh.path() + "\\X.Q0", Backup::keep, events.sink()));
        ASSERT_TRUE(createOutputFile(info, fresh.path() + "\\X.FAL", Backup::none, events.sink(), true));
        // The info file's stream is open and its name gone, so creation has succeeded and only the
        // commit can fail. Without old targets, taking back means removing X.Q0 rather than
        // restoring it.
        ASSERT_EQ(::unlink(hostPath(info.tempPath).c_str()), 0);
        OutputFile* const pair[] = {&output, &info};
        EXPECT_EQ(commitOutputFiles(pair, 2), OutputResult::refused);
        ASSERT_EQ(events.kinds(), std::vector<Event>{Event::cannotOpen});
        EXPECT_EQ(events.events()[0].text, fresh.path() + "\\X.FAL");
        EXPECT_EQ(fresh.list(), before);
        // With old targets, the commit of X.Q0 wants this name for the old output, so the older
        // backup has to survive until the whole group is in.
        EXPECT_EQ(fresh.read("X.bak"), "older backup");
        if (hadTargets) {
            EXPECT_EQ(fresh.read("X.Q0"), "old output");
            EXPECT_EQ(fresh.read("X.FAL"), "old info");
        }
    }
}

TEST_F(OutputFiles, GroupCommitPutsBothInPlace) {
    dir.write("X.Q0", "old output");
    dir.write("X.FAL", "old info");
    OutputFile output = made("X.Q0", "new output");
    // X.FAL would have the same backup name as X.Q0, so only one of the two may keep a backup;
    // X.bak ends with the old output.
    OutputFile info = made("X.FAL", "new info", Backup::none);
    OutputFile* const pair[] = {&output, &info};
    EXPECT_EQ(commitOutputFiles(pair, 2), OutputResult::done);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"X.FAL", "X.Q0", "X.bak"}));
    EXPECT_EQ(dir.read("X.Q0"), "new output");
    EXPECT_EQ(dir.read("X.FAL"), "new info");
    EXPECT_EQ(dir.read("X.bak"), "old output");
}

TEST_F(OutputFiles, OutputsMayNotShareATarget) {
    OutputFile output = made("X.FAL", "output");
    // The names differ only in case and still count as one target. Both temporary files must be
    // gone after the refusal itself, before the objects are destroyed.
    OutputFile info = made("x.fal", "info", Backup::none);
    OutputFile* const pair[] = {&output, &info};
    EXPECT_EQ(commitOutputFiles(pair, 2), OutputResult::refused);
    EXPECT_TRUE(dir.list().empty());
}

TEST_F(OutputFiles, DiscardLeavesTheTargetAlone) {
    dir.write("X.TIF", "old target");
    OutputFile output = made("X.TIF", "half");
    discardOutputFile(output);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"X.TIF"});
    EXPECT_EQ(dir.read("X.TIF"), "old target");
}

// The DOS date word: years since 1980 from bit 9, the month from bit 5, the day below. 2001-02-03
// gives 21 * 512 + 2 * 32 + 3 = 10819.
uint16_t packDate(int year, int month, int day) { return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day); }
// The DOS time word counts in steps of two seconds, so an odd second is lost. 4:05:06 gives 4 *
// 2048 + 5 * 32 + 3 = 8355.
uint16_t packTime(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>(hours * 2048 + minutes * 32 + seconds / 2);
}

TEST_F(OutputFiles, StampSetBeforeTheLastWritesIsWhatTheFileCarries) {
    const uint16_t date = packDate(2001, 2, 3);
    const uint16_t time = packTime(4, 5, 6);
    OutputFile output;
    ASSERT_TRUE(createOutputFile(output, dosPath("X.TIF"), Backup::keep, log.sink()));
    DosFile& stream = *output.stream;
    EXPECT_EQ(setFileStamp(stream, date, time), 0);
    dosWrite("after the stamp", 1, 15, stream);
    // Bytes reaching the file after the stamp would set its modification time to now. The flush
    // forces that once, and the next write leaves more for the commit, so the stamp has to hold
    // past both.
    EXPECT_EQ(dosFlush(stream), 0);
    dosWrite(" and more", 1, 9, stream);
    EXPECT_EQ(commitOutputFile(output), OutputResult::done);

    struct stat info;
    ASSERT_EQ(stat(dir.file("X.TIF").c_str(), &info), 0);
    // The stamp is in local time. tm_year counts from 1900 and tm_mon from 0, hence the additions
    // below.
    std::tm local{};
    ASSERT_NE(localtime_r(&info.st_mtime, &local), nullptr);
    EXPECT_EQ(packDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), date);
    EXPECT_EQ(packTime(local.tm_hour, local.tm_min, local.tm_sec), time);

    // Read back through getFileStamp, the same words.
    DosFilePtr back = dosOpen(dosPath("X.TIF").c_str(), "rb");
    ASSERT_TRUE(back);
    uint16_t gotDate = 0, gotTime = 0;
    EXPECT_EQ(getFileStamp(*back, gotDate, gotTime), 0);
    EXPECT_EQ(gotDate, date);
    EXPECT_EQ(gotTime, time);
}

}  // namespace
