// Faults during a conversion, end to end with the built program, for every output
// format: the stop signals in mid-picture, a full disk (a file-size limit, which the
// program meets as a failed write), a second read past the end of a picture, a
// target directory that cannot be written and a read-only existing target. Every
// output is written under a temporary name and committed whole, so a failed or
// interrupted run leaves the directory exactly as it was: the old target, its
// backup and the old info file unchanged, and nothing added. Signals at every stage
// of a conversion, the commit included, never leave the target's name without the
// old file or the complete new one.
//
// The moments of the signals are the program's own, not the clock's: the program
// writes its messages to standard output as it goes, so a standard output that
// takes no more than the bytes before one message holds the program at that
// message until the signal comes (RunSettings::outputRoom). The message of the
// first read past the end comes as the last line of a picture short by its last
// byte is decoded: the output is open under its temporary name and not committed.
// The summary of --keep-going comes after the commit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/file_times.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The unprivileged user the permission cases run as when the tests run as root,
// for whom permission bits do not stop a write.
constexpr int kNobody = 65534;

// A picture of noise, 24 bits of colour a pixel: its output takes about 50 KB in
// every format, PNG's too, as nothing in it repeats; the full disk holds 16 KB.
std::string noisePicture() {
    PicPicture p;
    p.depth = 24;
    p.width = 128;
    p.height = 128;
    std::mt19937 random(20260104);
    for (int i = 0; i < p.width * p.height; ++i) p.pixels.push_back(static_cast<uint32_t>(random() & 0xFFFFFF));
    return bytesOf(encodePic(p));
}

// Short by its last byte: the first read past the end, told as the last line is
// decoded, supplies the zeros that finish the picture.
std::string cutByLastByte(const std::string& picture) { return picture.substr(0, picture.size() - 1); }

// The header alone: the first read past the end supplies zeros, the second ends the
// program in mid-picture.
std::string headerOnly(const std::string& picture) { return picture.substr(0, 13); }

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

// Whether the name is one of our scratch names beside the target: ".P.BMP.tovix-"
// and six letters and digits.
bool isScratchNameOf(const std::string& name, const std::string& target) {
    const std::string start = "." + target + ".tovix-";
    if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) return false;
    for (std::size_t i = start.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Sets the file's last change the seconds before now.

// The directory as every fault run finds it: the picture, dated, the old target,
// its backup and the format's old info file.
void prepare(const TempDir& dir, const Format& format, const std::string& picture) {
    writeDatedPicture(dir, picture);
    dir.write(std::string("P.") + format.extension, "old target");
    dir.write("P.bak", "old backup");
    if (format.infoFile != nullptr) dir.write(format.infoFile, "old info");
}

// What the run writes to standard output before the message, in such a directory:
// the room that holds the program at the message.
long outputBefore(const std::string& message, const std::vector<std::string>& args, const Format& format,
                  const std::string& picture) {
    TempDir dir;
    prepare(dir, format, picture);
    ProgramResult run = runTovixBinary(args, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    const std::size_t at = run.output.find(message);
    EXPECT_NE(at, std::string::npos) << run.output;
    return at == std::string::npos ? 0 : static_cast<long>(at);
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
    const std::string noise = noisePicture();
    const std::string cut = cutByLastByte(noise);
    const std::string smallOne = smallPicture();
    for (const Format& format : kFormats) {
        const std::string target = std::string("P.") + format.extension;
        // The stop signals come while the program is held at the message of the first
        // read past the end, its output under the temporary name ".P.EXT.xxxxxx".
        const long room = outputBefore(msg::readPastEnd.sjis, {format.selector, "P.PIC"}, format, cut);
        for (const FaultCase& c : kFaults) {
            SCOPED_TRACE(std::string(format.extension) + ", " + c.name);
            const bool permissions = c.fault == Fault::unwritableDirectory || c.fault == Fault::readOnlyTarget;
            const std::string picture = permissions                        ? smallOne
                                        : c.fault == Fault::secondOverrun  ? headerOnly(noise)
                                        : c.signal != 0                    ? cut
                                                                           : noise;

            TempDir dir;
            prepare(dir, format, picture);
            ::chmod(dir.file("P.PIC").c_str(), 0644);
            if (c.fault == Fault::readOnlyTarget) ::chmod(dir.file(target).c_str(), 0444);
            ::chmod(dir.path().c_str(), c.fault == Fault::unwritableDirectory ? 0555 : 0777);
            const Snapshot before = snapshotOf(dir);

            RunSettings settings;
            settings.timeLimitMs = 60000;
            if (c.signal != 0) {
                settings.outputRoom = room;
                settings.signalWithFile = "." + target + ".";
                settings.stopSignal = c.signal;
            }
            if (c.fault == Fault::fullDisk) settings.fileSizeLimit = 16384;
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

// Stop signals at every stage of a BMP conversion, the commit included: the target
// is always the old file or the complete new one, its backup goes with it, and for
// every signal that can be caught nothing else is left. The status tells which: an
// interrupt that came before the commit gives 1 and the old target; one that came
// while the output was being put in place waits for it, and from then on the run
// ends with the status of a converted picture, 0. Each signal comes once while the
// program is held before the commit (the old target, for certain), once while it is
// held after it (the new one), and thirty times 0 to 0.3 ms after the program held
// before the commit is let go: at moments before, in and after the commit, as this
// machine runs.
TEST(ConversionFault, SignalsAtRandomMomentsNeverLoseTheTarget) {
    const Format bmp = kFormats[1];
    const std::string picture = cutByLastByte(noisePicture());
    const std::string converted = cleanConversion(".bmp", picture, "P.BMP");
    ASSERT_GT(converted.size(), 48000u);
    const long beforeCommit = outputBefore(msg::readPastEnd.sjis, {".bmp", "P.PIC"}, bmp, picture);
    const long afterCommit =
        outputBefore(formatted(msg::summary.sjis, 1, 0), {".bmp", "--keep-going", "P.PIC"}, bmp, picture);

    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> delayUs(0, 300);
    const std::pair<int, const char*> signals[] = {{SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
                                                   {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}, {SIGKILL, "SIGKILL"}};
    for (const auto& [signal, name] : signals) {
        for (int run = 0; run < 32; ++run) {
            // Run 0 is held before the commit, run 1 after it; the others are let go.
            const bool held = run < 2;
            RunSettings settings;
            settings.outputRoom = run == 1 ? afterCommit : beforeCommit;
            settings.signalWithFile = run == 1 ? "" : ".P.BMP.";
            settings.releaseUs = held ? -1 : delayUs(random);
            settings.stopSignal = signal;
            settings.timeLimitMs = 60000;
            SCOPED_TRACE(std::string(name) + (run == 0 ? " before the commit" : run == 1 ? " after the commit" : "") +
                         (held ? "" : " " + std::to_string(settings.releaseUs) + " us after the release"));
            TempDir dir;
            prepare(dir, bmp, picture);
            std::vector<std::string> args{".bmp", "P.PIC"};
            if (run == 1) args.insert(args.begin() + 1, "--keep-going");
            ProgramResult result = runTovixBinary(args, dir.path(), settings);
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
            if (run == 0) {
                EXPECT_TRUE(isOld);
            }
            if (run == 1) {
                EXPECT_FALSE(isOld);
            }
        }
    }
}

// A run killed outright in mid-picture cannot remove its scratch file: it is left,
// hidden and marked as ours. The next run for the same target removes it once its
// last change is more than a minute old, and leaves what may be alive or is not its
// own: a younger file, one whose lock a live process holds, one of another target,
// and another program's hidden file of the same name.
TEST(ConversionFault, AKilledRunsScratchFileGoesWithTheNextRunForItsTarget) {
    const Format bmp = kFormats[1];
    const std::string picture = cutByLastByte(noisePicture());
    TempDir dir;
    prepare(dir, bmp, picture);
    RunSettings settings;
    settings.outputRoom = outputBefore(msg::readPastEnd.sjis, {".bmp", "P.PIC"}, bmp, picture);
    settings.signalWithFile = ".P.BMP.";
    settings.stopSignal = SIGKILL;
    settings.timeLimitMs = 60000;
    ProgramResult killed = runTovixBinary({".bmp", "P.PIC"}, dir.path(), settings);
    ASSERT_FALSE(killed.timedOut);
    EXPECT_EQ(killed.status, 128 + SIGKILL);
    const std::vector<std::string> left = dir.hiddenNames();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isScratchNameOf(left[0], "P.BMP")) << left[0];
    EXPECT_EQ(dir.read("P.BMP"), "old target");

    backdate(dir.file(left[0]), 61);
    const std::vector<std::string> kept = {".P.BMP.k3Qz9a", ".P.BMP.tovix-locked", ".P.BMP.tovix-young1",
                                           ".Q.BMP.tovix-other1"};
    for (const std::string& name : kept) {
        dir.write(name, name);
        backdate(dir.file(name), name == ".P.BMP.tovix-young1" ? 50 : 3600);
    }
    const int live = ::open(dir.file(".P.BMP.tovix-locked").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    ProgramResult next = runTovixBinary({".bmp", "P.PIC"}, dir.path());
    ::close(live);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(dir.hiddenNames(), kept);
    EXPECT_EQ(dir.read("P.BMP"), cleanConversion(".bmp", picture, "P.BMP"));
    EXPECT_EQ(dir.read("P.bak"), "old target");
}

}  // namespace
