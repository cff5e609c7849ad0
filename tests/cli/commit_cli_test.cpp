// How outputs are put in place, end to end with the built program: many
// conversions at once in one directory, names that are not what they seem (links,
// directories, backups of other formats, the picture being read), long -o names,
// a standard output that cannot be written, and a file that ends inside its header.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#ifndef TOVIX_BINARY
#define TOVIX_BINARY "tovix"
#endif

namespace {

std::string pictureBytes(unsigned seed, uint16_t width = 64, uint16_t height = 48) {
    PicPicture p;
    p.depth = 15;
    p.width = width;
    p.height = height;
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x)
            p.pixels.push_back(colourCode(p, (x + seed) % 32, (y * 3 + seed) % 32, (x ^ y) % 32));
    std::vector<uint8_t> bytes = encodePic(p).bytes;
    return std::string(bytes.begin(), bytes.end());
}

// Runs a shell command line in the directory, in the C locale; its exit status.
int shellIn(const TempDir& dir, const std::string& command) {
    std::string line = "cd '" + dir.path() + "' && export LC_ALL=C && " + command + " >/dev/null 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The README's recipe for an archive, with more conversions at once than there
// were temporary names: each one gets its own, and every picture is converted.
TEST(ManyAtOnce, EveryConversionInOneDirectorySucceeds) {
    TempDir dir;
    for (int i = 0; i < 64; ++i) {
        std::string name = "p";
        name += std::to_string(i);
        dir.write(name + ".pic", pictureBytes(static_cast<unsigned>(i)));
    }
    const std::string command = std::string("find . -name '*.pic' -print0 | xargs -0 -n 1 -P 32 ") + TOVIX_BINARY + " .bmp";
    EXPECT_EQ(shellIn(dir, command), 0);
    // New names are formed as DOS shows them, in capitals.
    for (int i = 0; i < 64; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        name += ".BMP";
        EXPECT_TRUE(dir.read(name) == cleanConversion(".bmp", pictureBytes(static_cast<unsigned>(i)), "P.BMP")) << name;
    }
    EXPECT_TRUE(dir.hiddenNames().empty());
    EXPECT_EQ(dir.list().size(), 128u);
}

// Twelve conversions of one picture to one target: each commits its own complete
// file (the last one stays), and nothing is stranded under a temporary name.
TEST(ManyAtOnce, OneTargetFromManyProcesses) {
    const std::pair<std::string, std::string> formats[] = {{".bmp", "BMP"}, {".q0", "Q0"}, {".pmt", "PMT"}};
    for (const auto& [selector, extension] : formats) {
        SCOPED_TRACE(selector);
        TempDir dir;
        const std::string picture = pictureBytes(7, 640, 400);
        // A PMT carries the DOS date and time of its picture: P.PIC is dated as the
        // clean conversion's is, so that the outputs are the same bytes.
        writeDatedPicture(dir, picture);
        dir.write("P." + extension, "old target");
        std::string args;
        for (int i = 0; i < 12; ++i) args += selector + " P.PIC ";
        EXPECT_EQ(shellIn(dir, "echo " + args + " | xargs -n 2 -P 12 " + TOVIX_BINARY), 0);
        const std::string fresh = cleanConversion(selector, picture, "P." + extension);
        EXPECT_TRUE(dir.read("P." + extension) == fresh);
        if (selector != ".pmt") {
            const std::string backup = dir.read("P.bak");
            EXPECT_TRUE(backup == "old target" || backup == fresh);
        }
        EXPECT_TRUE(dir.hiddenNames().empty());
    }
}

enum class Setup { none, hardLinkAtOldTemporaryName, backupIsDirectory, targetIsDirectory, targetIsLink, backupOfOtherFormat };

struct NameCase {
    const char* what;
    Setup setup;
    int status;
    const char* refused;  // the name in the "cannot open" message, or nullptr
};

const NameCase kNameCases[] = {
    // A file planted where the DOS program put its temporary files is not ours.
    {"hard link at the old temporary name", Setup::hardLinkAtOldTemporaryName, 0, nullptr},
    {"P.bak is a directory", Setup::backupIsDirectory, 1, "P.bak"},
    {"P.BMP is a directory", Setup::targetIsDirectory, 1, "P.BMP"},
    {"P.BMP is a symbolic link", Setup::targetIsLink, 1, "P.BMP"},
    // The backup of P.TIF is kept when no P.BMP takes its place.
    {"P.bak of another format", Setup::backupOfOtherFormat, 0, nullptr},
};

TEST(OutputNames, WhatIsThereIsNeverLost) {
    const std::string picture = pictureBytes(3);
    const std::string fresh = cleanConversion(".bmp", picture, "P.BMP");
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("P.PIC", picture);
        switch (c.setup) {
            case Setup::none: break;
            case Setup::hardLinkAtOldTemporaryName:
                dir.write("precious.txt", "keep me");
                ASSERT_EQ(::link(dir.file("precious.txt").c_str(), dir.file("vxq$$000.bak").c_str()), 0);
                break;
            case Setup::backupIsDirectory:
                dir.write("P.BMP", "old target");
                ASSERT_EQ(::mkdir(dir.file("P.bak").c_str(), 0755), 0);
                dir.write("P.bak/inside", "kept");
                break;
            case Setup::targetIsDirectory:
                ASSERT_EQ(::mkdir(dir.file("P.BMP").c_str(), 0755), 0);
                dir.write("P.BMP/inside", "kept");
                dir.write("P.bak", "old backup");
                break;
            case Setup::targetIsLink:
                dir.write("elsewhere.txt", "not a picture");
                ASSERT_EQ(::symlink("elsewhere.txt", dir.file("P.BMP").c_str()), 0);
                break;
            case Setup::backupOfOtherFormat:
                dir.write("P.bak", "the backup of P.TIF");
                break;
        }
        std::vector<std::string> before = dir.list();
        ProgramResult run = runTovixBinary({".bmp", "P.PIC"}, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(dir.hiddenNames().empty());
        if (c.refused != nullptr) {
            EXPECT_NE(run.output.find(formatted(msg::cannotOpen.sjis, c.refused)), std::string::npos) << run.output;
            EXPECT_EQ(dir.list(), before);
        } else {
            EXPECT_TRUE(dir.read("P.BMP") == fresh);
        }
        switch (c.setup) {
            case Setup::hardLinkAtOldTemporaryName: EXPECT_EQ(dir.read("precious.txt"), "keep me"); break;
            case Setup::backupIsDirectory:
                EXPECT_EQ(dir.read("P.BMP"), "old target");
                EXPECT_EQ(dir.read("P.bak/inside"), "kept");
                break;
            case Setup::targetIsDirectory:
                EXPECT_EQ(dir.read("P.BMP/inside"), "kept");
                EXPECT_EQ(dir.read("P.bak"), "old backup");
                break;
            case Setup::targetIsLink: EXPECT_EQ(dir.read("elsewhere.txt"), "not a picture"); break;
            case Setup::backupOfOtherFormat: EXPECT_EQ(dir.read("P.bak"), "the backup of P.TIF"); break;
            case Setup::none: break;
        }
    }
}

// The picture being read is never replaced, by any format and through any name of
// it: the conversion is refused and the directory stays as it was.
TEST(OutputNames, ThePictureBeingReadIsNeverReplaced) {
    struct Clash {
        const char* what;
        std::vector<std::string> args;
        const char* refused;
    };
    const Clash clashes[] = {
        {"TIF -o onto it", {".tif", "-oP.PIC", "P.PIC"}, "P.PIC"},
        {"BMP -o onto it in other letters", {".bmp", "-op.pic", "P.PIC"}, "p.pic"},
        {"RGB -o onto it", {".rgb", "-oP.PIC", "P.PIC"}, "P.PIC"},
        {"Q0 -o onto a hard link of it", {".q0", "-oL.PIC", "P.PIC"}, "L.PIC"},
        {"PMT output of the same name", {".pmt", "P.PMT"}, "P.PMT"},
        {"DJP -o onto it", {".djp", "-oP.PIC", "P.PIC"}, "P.PIC"},
        {"PMY -o onto a symbolic link to it", {".pmy", "-oS.PIC", "P.PIC"}, "S.PIC"},
        {"Q0 info file", {".q0", "P.FAL"}, "P.FAL"},
        {"RGB info file with -ipr", {".rgb", "-ipr", "P.IPR"}, "P.IPR"},
        {"TIF backup name", {".tif", "P.BAK"}, "P.bak"},
    };
    const std::string picture = pictureBytes(5);
    for (const Clash& c : clashes) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The argument naming the input is the last one.
        const std::string input = c.args.back();
        dir.write(input, picture);
        ::link(dir.file(input).c_str(), dir.file("L.PIC").c_str());
        ::symlink(input.c_str(), dir.file("S.PIC").c_str());
        const std::vector<std::string> before = dir.list();
        ProgramResult run = runTovixBinary(c.args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(formatted(msg::cannotOpen.sjis, c.refused)), std::string::npos) << run.output;
        EXPECT_EQ(dir.list(), before);
        EXPECT_TRUE(dir.read(input) == picture);
    }
}

// An -o name is used whole, however long; where it cannot be made, the message
// says which name.
TEST(OutputNames, OutputNameIsUsedWhole) {
    const std::string picture = pictureBytes(9);
    const std::string fresh = cleanConversion(".bmp", picture, "P.BMP");
    const std::string longDirectory(130, 'd');
    const std::string longName(120, 'n');
    struct Case {
        std::string option;
        std::string written;  // where the output lands, or "" when refused
        std::string refused;
    };
    const Case cases[] = {
        {"-o" + longDirectory + "/out.bmp", longDirectory + "/out.bmp", ""},
        {"-o" + longName, longName + ".BMP", ""},
        {"-omissing/X.BMP", "", "missing/X.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.substr(0, 40));
        TempDir dir;
        dir.write("P.PIC", picture);
        ASSERT_EQ(::mkdir(dir.file(longDirectory).c_str(), 0755), 0);
        ProgramResult run = runTovixBinary({".bmp", c.option, "P.PIC"}, dir.path());
        if (c.refused.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(dir.read(c.written) == fresh);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.output.find(formatted(msg::cannotOpen.sjis, c.refused.c_str())), std::string::npos) << run.output;
        }
        const std::vector<std::string> expected =
            c.written == longName + ".BMP" ? std::vector<std::string>{"P.PIC", longDirectory, c.written}
                                           : std::vector<std::string>{"P.PIC", longDirectory};
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(dir.list(), sorted);
    }
}

// Words that cannot reach standard output make a failed run, told on standard error.
TEST(StandardOutput, LostWordsGiveStatusOne) {
    const std::string picture = pictureBytes(11);
    for (const char* output : {"/dev/full", "-"}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"-i", "P.PIC"},
                                                    std::vector<std::string>{".bmp", "P.PIC"}}) {
            SCOPED_TRACE(std::string(output) + " " + args.front());
            TempDir dir;
            dir.write("P.PIC", picture);
            RunSettings settings;
            settings.standardOutput = output;
            ProgramResult run = runTovixBinary(args, dir.path(), settings);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, msg::writeError.sjis);
        }
    }
    // The same runs with a standard output that takes the words end with 0.
    TempDir dir;
    dir.write("P.PIC", picture);
    ProgramResult run = runTovixBinary({"-i", "P.PIC"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

// A file that ends before its header does is a damaged picture: nothing is written
// and a good output of that name stays.
TEST(DamagedHeader, FileEndingInsideItsHeaderConvertsNothing) {
    // "PIC", the end of the comment, the separator, type word 0, depth 15, and the
    // width's first byte.
    const std::string cut("PIC\x1a\x00\x00\x00\x00\x0f\x04\x00", 11);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{".bmp", "P.PIC"}, std::vector<std::string>{"-i", "P.PIC"}}) {
        SCOPED_TRACE(args.front());
        TempDir dir;
        dir.write("P.PIC", cut);
        dir.write("P.BMP", "a good picture");
        ProgramResult run = runTovixBinary(args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, std::string(msg::readPastEnd.sjis) + msg::badHeader.sjis);
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"P.BMP", "P.PIC"}));
        EXPECT_EQ(dir.read("P.BMP"), "a good picture");
    }
}

}  // namespace
