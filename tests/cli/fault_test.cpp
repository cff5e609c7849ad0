// Faults during a conversion, end to end with the built program, for every output
// format: the stop signals in mid-picture, a full disk (a file-size limit, which the
// program meets as a failed write), a second read past the end of a picture, a
// target directory that cannot be written and a read-only existing target. Every
// output is written under a temporary name and committed whole, so a failed or
// interrupted run leaves the directory exactly as it was: the old target, its
// backup and the old info file unchanged, and nothing added. Signals sent at random
// moments, the commit included, never leave the target's name without the old file
// or the complete new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The unprivileged user the permission cases run as when the tests run as root,
// for whom permission bits do not stop a write.
constexpr int kNobody = 65534;

// A sound picture of one colour, a few bytes long, that takes long to convert: a
// machine-0, 15-bit header and one change point whose run covers the whole picture.
std::string onePicture(uint16_t width, uint16_t height) {
    std::vector<uint8_t> bytes = oneRunPicture(15, 0x1234, width, height);
    return std::string(bytes.begin(), bytes.end());
}

std::string longPicture() { return onePicture(16383, 16383); }

// The header of the long picture and nothing after it: the first read past the end
// supplies zeros, the second ends the program in mid-picture.
std::string cutPicture() { return longPicture().substr(0, 13); }

std::string smallPicture() {
    PicPicture p;
    p.depth = 15;
    p.width = 8;
    p.height = 4;
    for (int i = 0; i < 32; ++i) p.pixels.push_back(colourCode(p, unsigned(i % 32), unsigned(31 - i % 32), unsigned(i % 7)));
    std::vector<uint8_t> bytes = encodePic(p).bytes;
    return std::string(bytes.begin(), bytes.end());
}

struct Format {
    const char* selector;
    const char* extension;
    bool backup;            // an old target is kept as P.bak
    const char* infoFile;   // committed with it, or nullptr
};

const Format kFormats[] = {
    {".tif", "TIF", true, nullptr}, {".bmp", "BMP", true, nullptr}, {".rgb", "RGB", true, "P.FAL"},
    {".q0", "Q0", true, "P.FAL"},   {".pmt", "PMT", false, nullptr}, {".pmy", "PMY", false, nullptr},
    {".djp", "DJP", false, nullptr}, {".png", "PNG", true, nullptr},
};

using Snapshot = std::map<std::string, std::string>;

// Every file of the directory with its bytes; files of more than a MiB by their
// size alone.
Snapshot snapshotOf(const TempDir& dir) {
    Snapshot files;
    for (const std::string& name : dir.list()) {
        struct stat info {};
        ::lstat(dir.file(name).c_str(), &info);
        files[name] = info.st_size > (1 << 20) ? std::to_string(info.st_size) + " bytes" : dir.read(name);
    }
    return files;
}

bool runningAsRoot() { return ::geteuid() == 0; }

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// How long the format's conversion of the picture takes here, in milliseconds.
long conversionMs(const std::string& selector, const std::string& picture) {
    TempDir dir;
    dir.write("P.PIC", picture);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runTovixBinary({selector, "P.PIC"}, dir.path()).status, 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

enum class Fault { sigint, sigterm, sigquit, sighup, sigpipe, fullDisk, secondOverrun, unwritableDirectory, readOnlyTarget };

struct FaultCase {
    Fault fault;
    const char* name;
    int signal;  // the signal sent, or 0
};

const FaultCase kFaults[] = {
    {Fault::sigint, "SIGINT", SIGINT},     {Fault::sigterm, "SIGTERM", SIGTERM},
    {Fault::sigquit, "SIGQUIT", SIGQUIT},  {Fault::sighup, "SIGHUP", SIGHUP},
    {Fault::sigpipe, "SIGPIPE", SIGPIPE},  {Fault::fullDisk, "full disk", 0},
    {Fault::secondOverrun, "second overrun", 0}, {Fault::unwritableDirectory, "unwritable directory", 0},
    {Fault::readOnlyTarget, "read-only target", 0},
};

TEST(ConversionFault, NothingIsLostAndNothingIsLeftBehind) {
    const std::string longOne = longPicture();
    const std::string smallOne = smallPicture();
    for (const Format& format : kFormats) {
        // The stop signals come in mid-picture: a third of the way through the
        // conversion as it runs here, and never later than 400 ms.
        const long signalMs = std::clamp(conversionMs(format.selector, longOne) / 3, 20L, 400L);
        for (const FaultCase& c : kFaults) {
            SCOPED_TRACE(std::string(format.extension) + ", " + c.name);
            const std::string target = std::string("P.") + format.extension;
            const bool permissions = c.fault == Fault::unwritableDirectory || c.fault == Fault::readOnlyTarget;
            const std::string& picture =
                permissions ? smallOne : c.fault == Fault::secondOverrun ? cutPicture() : longOne;

            TempDir dir;
            writeDatedPicture(dir, picture);
            dir.write(target, "old target");
            dir.write("P.bak", "old backup");
            if (format.infoFile != nullptr) dir.write(format.infoFile, "old info");
            ::chmod(dir.file("P.PIC").c_str(), 0644);
            if (c.fault == Fault::readOnlyTarget) ::chmod(dir.file(target).c_str(), 0444);
            ::chmod(dir.path().c_str(), c.fault == Fault::unwritableDirectory ? 0555 : 0777);
            const Snapshot before = snapshotOf(dir);

            RunSettings settings;
            settings.timeLimitMs = 60000;
            if (c.signal != 0) {
                settings.interruptAfterMs = static_cast<int>(signalMs);
                settings.stopSignal = c.signal;
            }
            if (c.fault == Fault::fullDisk) settings.fileSizeLimit = 65536;
            if (permissions && runningAsRoot()) settings.runAsUid = kNobody;
            ProgramResult run = runTovixBinary({format.selector, "P.PIC"}, dir.path(), settings);
            if (run.status == 126 || run.status == 127) {
                GTEST_SKIP() << "the program cannot be started as user " << kNobody
                             << "; the permission cases are not tested";
            }
            ASSERT_FALSE(run.timedOut);
            ::chmod(dir.path().c_str(), 0700);
            Snapshot after = snapshotOf(dir);

            switch (c.fault) {
                case Fault::sigint:
                case Fault::sigterm:
                case Fault::sigquit:
                    EXPECT_EQ(run.status, 1);
                    EXPECT_TRUE(endsWith(run.output, msg::aborted.sjis));
                    EXPECT_EQ(after, before);
                    break;
                case Fault::sighup:
                case Fault::sigpipe:
                    // Nobody is left to read a message: the program ends by the signal.
                    EXPECT_EQ(run.status, 128 + c.signal);
                    EXPECT_EQ(after, before);
                    break;
                case Fault::fullDisk:
                case Fault::secondOverrun:
                    EXPECT_EQ(run.status, 1);
                    EXPECT_TRUE(endsWith(run.output, c.fault == Fault::fullDisk ? msg::writeError.sjis : msg::readPastEnd.sjis));
                    EXPECT_EQ(after, before);
                    break;
                case Fault::unwritableDirectory: {
                    // The info file is made first; either way the message names what
                    // could not be made.
                    EXPECT_EQ(run.status, 1);
                    const char* refused = format.infoFile != nullptr ? format.infoFile : target.c_str();
                    EXPECT_NE(run.output.find(formatted(msg::cannotOpen.sjis, refused)), std::string::npos) << run.output;
                    EXPECT_EQ(after, before);
                    break;
                }
                case Fault::readOnlyTarget: {
                    // Renaming needs only the directory: the target is replaced, as mv
                    // replaces it, and the old one becomes the backup where there is one.
                    EXPECT_EQ(run.status, 0);
                    Snapshot expected = before;
                    expected[target] = cleanConversion(format.selector, picture, target);
                    if (format.backup) expected["P.bak"] = "old target";
                    if (format.infoFile != nullptr)
                        expected[format.infoFile] = cleanConversion(format.selector, picture, format.infoFile);
                    EXPECT_EQ(after, expected);
                    break;
                }
            }
        }
    }
}

// Stop signals at random moments of a 4000 x 4000 BMP conversion, the commit
// included: the target is always the old file or the complete new one, its backup
// goes with it, and for every signal that can be caught nothing else is left. The
// status tells which: an interrupt that came before the commit gives 1 and the old
// target; one that came while the output was being put in place waits for it, and
// from then on the run ends with the status of a converted picture, 0.
TEST(ConversionFault, SignalsAtRandomMomentsNeverLoseTheTarget) {
    const std::string picture = onePicture(4000, 4000);
    const std::string converted = cleanConversion(".bmp", picture, "P.BMP");
    ASSERT_GT(converted.size(), 48000000u);

    // How long a conversion takes here, so that the moments cover all of it.
    const long wholeMs = conversionMs(".bmp", picture);
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> moment(0, static_cast<int>(wholeMs * 5 / 4) + 1);

    struct Outcomes {
        int old = 0, fresh = 0;
    };
    std::map<std::string, Outcomes> seen;
    const std::pair<int, const char*> signals[] = {{SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
                                                   {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}, {SIGKILL, "SIGKILL"}};
    for (const auto& [signal, name] : signals) {
        for (int run = 0; run < 30; ++run) {
            const int at = moment(random);
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(at) + " ms");
            TempDir dir;
            dir.write("P.PIC", picture);
            dir.write("P.BMP", "old target");
            dir.write("P.bak", "old backup");
            RunSettings settings;
            settings.interruptAfterMs = at;
            settings.stopSignal = signal;
            settings.timeLimitMs = 60000;
            ProgramResult result = runTovixBinary({".bmp", "P.PIC"}, dir.path(), settings);
            ASSERT_FALSE(result.timedOut);

            std::vector<std::string> names = dir.list();
            std::vector<std::string> leftOver;
            for (const std::string& entry : names)
                if (entry != "P.PIC" && entry != "P.BMP" && entry != "P.bak") leftOver.push_back(entry);
            if (signal != SIGKILL) {
                EXPECT_TRUE(leftOver.empty()) << leftOver.front();
            }
            ASSERT_TRUE(dir.exists("P.BMP"));
            const std::string target = dir.read("P.BMP");
            const bool isOld = target == "old target";
            EXPECT_TRUE(isOld || target == converted) << target.size() << " bytes";
            // A process killed outright may stop between the backup and the target.
            const std::string backup = dir.read("P.bak");
            if (isOld && signal == SIGKILL) {
                EXPECT_TRUE(backup == "old backup" || backup == "old target") << backup;
            } else {
                EXPECT_EQ(backup, isOld ? "old backup" : "old target");
            }
            if (result.status == 1) {
                EXPECT_TRUE(isOld);
            }
            if (result.status == 0) {
                EXPECT_FALSE(isOld);
            }
            ++(isOld ? seen[name].old : seen[name].fresh);
        }
    }
    // The moments reached both sides of the commit.
    int olds = 0, freshes = 0;
    for (const auto& [name, outcome] : seen) {
        olds += outcome.old;
        freshes += outcome.fresh;
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(freshes, 0);
}

}  // namespace
