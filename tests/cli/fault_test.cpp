// Faults during a conversion, end to end with the built program, for every output
// format: an interrupt in mid-picture, a full disk (a file-size limit, so that a
// write comes up short), a target directory that cannot be written and a read-only
// existing target. TIF, BMP, RGB and Q0 are written under a temporary name, so a
// failed or interrupted run leaves the old target and its backup as they were and
// adds nothing but the temporary file (and the info file of RGB and Q0, which is
// written directly); PMT, PMY and DJP are written under their final names. The
// input picture is never changed, also when an output or a backup would take its
// name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The unprivileged user the permission cases run as when the tests run as root,
// for whom permission bits do not stop a write.
constexpr int kNobody = 65534;

void putWord(PicBitWriter& bits, uint16_t value) { bits.put(value, 16); }

// A sound 16383 x 16383 picture of one colour, a few bytes long, that takes long
// to convert: a machine-0, 15-bit header and one change point whose run covers the
// whole picture.
std::string longPicture() {
    PicBitWriter bits;
    for (char c : std::string("PIC")) bits.put(static_cast<uint8_t>(c), 8);  // ID
    bits.put(0x1A, 8);         // end of the (empty) comment
    bits.put(0x00, 8);         // separator
    putWord(bits, 0x0000);     // type word: machine 0, mode 0
    putWord(bits, 15);         // depth
    putWord(bits, 16383);      // width
    putWord(bits, 16383);      // height
    putPicLength(bits, 1);     // first length
    bits.put(0, 1);            // a new colour, not from the cache
    bits.put(0, 15);           // the colour code
    bits.put(0, 1);            // no chain
    putPicLength(bits, 16383ull * 16383 - 1);  // the rest of the picture
    return std::string(bits.bytes.begin(), bits.bytes.end());
}

std::string smallPicture() {
    PicPicture p;
    p.depth = 15;
    p.width = 8;
    p.height = 4;
    for (int i = 0; i < 32; ++i) p.pixels.push_back(colourCode(p, unsigned(i % 32), unsigned(31 - i % 32), unsigned(i % 7)));
    std::vector<uint8_t> bytes = encodePic(p).bytes;
    return std::string(bytes.begin(), bytes.end());
}

enum class Fault { interrupt, fullDisk, unwritableDirectory, readOnlyTarget };

struct Format {
    const char* selector;
    const char* extension;
    bool temporary;          // written under a temporary name and committed at close
    const char* infoFile;    // written directly beside it, or nullptr
};

const Format kFormats[] = {
    {".tif", "TIF", true, nullptr}, {".bmp", "BMP", true, nullptr}, {".rgb", "RGB", true, "P.FAL"},
    {".q0", "Q0", true, "P.FAL"},   {".pmt", "PMT", false, nullptr}, {".pmy", "PMY", false, nullptr},
    {".djp", "DJP", false, nullptr},
};

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::interrupt: return "interrupt";
        case Fault::fullDisk: return "full disk";
        case Fault::unwritableDirectory: return "unwritable directory";
        case Fault::readOnlyTarget: return "read-only target";
    }
    return "";
}

using Snapshot = std::map<std::string, std::string>;

// Every file of the directory with its bytes; files of more than a MiB (the partial
// outputs of the long picture, the BMP one sparse and of its full size) by their
// size alone.
Snapshot snapshotOf(const TempDir& dir) {
    Snapshot files;
    for (const std::string& name : dir.list()) {
        struct stat info {};
        ::stat(dir.file(name).c_str(), &info);
        files[name] = info.st_size > (1 << 20) ? std::to_string(info.st_size) + " bytes" : dir.read(name);
    }
    return files;
}

bool runningAsRoot() { return ::geteuid() == 0; }

// The bytes the format's conversion of the picture gives in a clean directory.
std::string cleanConversion(const Format& format, const std::string& picture) {
    TempDir dir;
    dir.write("P.PIC", picture);
    ProgramResult run = runTovixBinary({format.selector, "P.PIC"}, dir.path());
    EXPECT_EQ(run.status, 0);
    return dir.read(std::string("P.") + format.extension);
}

TEST(ConversionFault, NothingIsLost) {
    const std::string longOne = longPicture();
    const std::string smallOne = smallPicture();
    const Fault faults[] = {Fault::interrupt, Fault::fullDisk, Fault::unwritableDirectory, Fault::readOnlyTarget};
    for (const Format& format : kFormats) {
        for (Fault fault : faults) {
            SCOPED_TRACE(std::string(format.extension) + ", " + faultName(fault));
            const std::string target = std::string("P.") + format.extension;
            const bool permissions = fault == Fault::unwritableDirectory || fault == Fault::readOnlyTarget;
            const std::string& picture = permissions ? smallOne : longOne;

            TempDir dir;
            dir.write("P.PIC", picture);
            dir.write(target, "old target");
            dir.write("P.bak", "old backup");
            ::chmod(dir.file("P.PIC").c_str(), 0644);
            if (fault == Fault::readOnlyTarget) ::chmod(dir.file(target).c_str(), 0444);
            ::chmod(dir.path().c_str(), fault == Fault::unwritableDirectory ? 0555 : 0777);
            const Snapshot before = snapshotOf(dir);

            RunSettings settings;
            settings.timeLimitMs = 60000;
            if (fault == Fault::interrupt) settings.interruptAfterMs = 400;
            if (fault == Fault::fullDisk) settings.fileSizeLimit = 65536;
            if (permissions && runningAsRoot()) settings.runAsUid = kNobody;
            ProgramResult run = runTovixBinary({format.selector, "P.PIC"}, dir.path(), settings);
            if (run.status == 126 || run.status == 127) {
                GTEST_SKIP() << "the program cannot be started as user " << kNobody
                             << "; the permission cases are not tested";
            }
            ASSERT_FALSE(run.timedOut);
            ::chmod(dir.path().c_str(), 0700);
            Snapshot after = snapshotOf(dir);
            EXPECT_EQ(after["P.PIC"], picture);

            switch (fault) {
                case Fault::interrupt:
                case Fault::fullDisk: {
                    EXPECT_EQ(run.status, 1);
                    const std::string end = fault == Fault::interrupt ? msg::aborted : msg::writeError;
                    ASSERT_GE(run.output.size(), end.size());
                    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
                    // The conversion had begun writing when it was stopped.
                    const std::string written = format.temporary ? "vxq$$000.bak" : target;
                    ASSERT_EQ(after.count(written), 1u);
                    EXPECT_NE(after[written], "old target");
                    Snapshot expected = before;
                    if (format.temporary) expected["vxq$$000.bak"] = after["vxq$$000.bak"];
                    else expected[target] = after[target];
                    if (format.infoFile != nullptr && after.count(format.infoFile) == 1) expected[format.infoFile] = after[format.infoFile];
                    EXPECT_EQ(after, expected);
                    break;
                }
                case Fault::unwritableDirectory: {
                    EXPECT_EQ(run.status, 1);
                    // The info file is opened first; the temporary name fails silently.
                    std::string reason;
                    if (format.infoFile != nullptr) reason = formatted(msg::cannotOpen, format.infoFile);
                    if (!format.temporary) reason = formatted(msg::cannotOpen, target.c_str());
                    if (!reason.empty()) {
                        EXPECT_NE(run.output.find(reason), std::string::npos);
                    }
                    EXPECT_EQ(after, before);
                    break;
                }
                case Fault::readOnlyTarget: {
                    if (format.temporary) {
                        // Renaming needs only the directory: the target is replaced
                        // and the old one becomes the backup.
                        EXPECT_EQ(run.status, 0);
                        Snapshot expected = before;
                        expected[target] = cleanConversion(format, picture);
                        expected["P.bak"] = "old target";
                        if (format.infoFile != nullptr) expected[format.infoFile] = after[format.infoFile];
                        EXPECT_EQ(after, expected);
                        if (format.infoFile != nullptr) {
                            EXPECT_FALSE(after[format.infoFile].empty());
                        }
                    } else {
                        EXPECT_EQ(run.status, 1);
                        EXPECT_NE(run.output.find(formatted(msg::cannotOpen, target.c_str())), std::string::npos);
                        EXPECT_EQ(after, before);
                    }
                    break;
                }
            }
        }
    }
}

}  // namespace

namespace {

struct InputClash {
    const char* what;
    std::vector<std::string> args;  // the picture is always P.* of the row's name
    const char* input;
    const char* refused;            // the name given in the message, or nullptr
};

const InputClash kClashes[] = {
    {"PMT output of the same name", {".pmt", "P.PMT"}, "P.PMT", "P.PMT"},
    {"DJP output named by -o", {".djp", "-oP.PIC", "P.PIC"}, "P.PIC", "P.PIC"},
    {"PMY output named in other letters", {".pmy", "-op.pic", "P.PIC"}, "P.PIC", "p.pic"},
    {"Q0 info file", {".q0", "P.FAL"}, "P.FAL", "P.FAL"},
    {"RGB info file with -ipr", {".rgb", "-ipr", "P.IPR"}, "P.IPR", "P.IPR"},
    {"TIF backup name", {".tif", "P.BAK"}, "P.BAK", "P.bak"},
    // Replacing the input through a temporary file keeps it as the backup.
    {"TIF output over the input", {".tif", "-oP.PIC", "P.PIC"}, "P.PIC", nullptr},
};

// A picture that is the output of its own conversion, or whose name the conversion
// would delete, is refused before any output is opened; the directory stays as it
// was.
TEST(ConversionFault, OutputNeverWritesOverItsInput) {
    for (const InputClash& c : kClashes) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string small = smallPicture();
        dir.write(c.input, small);
        const Snapshot before = snapshotOf(dir);
        ProgramResult run = runTovixBinary(c.args, dir.path());
        Snapshot after = snapshotOf(dir);
        if (c.refused != nullptr) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.output.find(formatted(msg::cannotOpen, c.refused)), std::string::npos);
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(after["P.bak"], small);
            EXPECT_EQ(after["P.PIC"].substr(0, 2), "II");
        }
    }
}

}  // namespace
