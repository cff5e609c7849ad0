// The program in every locale, end to end: the C and POSIX locales (and Shift-JIS
// ones) print exactly what they always printed, Shift-JIS on standard output; the
// others speak Japanese or English in their charset, the report on standard output
// and the problems on standard error after "tovix: " and the picture's name. Also
// the long options, names in UTF-8, and --keep-going.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "support/pic_encoder.h"
#include "support/pic_header.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// "絵 ｶﾅ" in Shift-JIS: a double-byte character and two half-width katakana.
const std::string kComment = "/MM/AUme/:\x8A\x47 \xB6\xC5";

std::string picture(uint16_t depth = 15) {
    PicPicture p;
    p.depth = depth;
    p.width = 8;
    p.height = 4;
    p.comment = kComment;
    for (int i = 0; i < 32; ++i) p.pixels.push_back(colourCode(p, unsigned(i % 32), 3, unsigned(i % 5)));
    std::vector<uint8_t> bytes = encodePic(p).bytes;
    return std::string(bytes.begin(), bytes.end());
}

struct Command {
    const char* what;
    std::vector<std::string> args;
    // The C locale's lines that are problems (they go to standard error, localised),
    // each with whether it names the picture.
    std::vector<std::pair<std::string, const char*>> problems;
    std::string englishOut;   // what an English locale prints on each stream
    std::string englishErr;
};

std::vector<Command> commands() {
    const std::string size = formatted(msg::sizeLine.english, 8, 4, 15, 13, 9, 0u, 0, 0, 7, 3);
    const std::string comment = formatted(msg::commentLine.english, "/MM/AUme/:絵 ｶﾅ");
    return {
        {"the usage", {}, {}, msg::help.english, ""},
        {"a conversion", {".bmp", "X.PIC"}, {},
         formatted(msg::conversion.english, "BMP", "X.PIC", "X.BMP") + size +
             formatted(msg::bmpResolution.english, 3600L, 5200L) + comment,
         ""},
        {"a file that is no PIC", {".bmp", "BAD.PIC"}, {{msg::notPic.sjis, "BAD.PIC"}}, "",
         "tovix: BAD.PIC: not a PIC file (it does not begin with \"PIC\")\n"},
        {"a bad option", {"-Q", "X.PIC"}, {{formatted(msg::badOption.sjis, "Q"), nullptr}}, "",
         "tovix: bad option -Q (see tovix --help)\n"},
        {"an unknown format", {".foo", "X.PIC"}, {{msg::unknownFormat.sjis, nullptr}}, "",
         "tovix: unknown output format (see tovix --help)\n"},
        {"a name that matches nothing", {".bmp", "NONE.PIC"}, {}, "", "tovix: NONE.PIC: no such file\n"},
        {"the header report", {"-i", "X.PIC"}, {}, "X.PIC\n" + size + comment, ""},
        // Sizes that no picture has are a damaged header, for -i as for a conversion.
        {"the header report of a width 0", {"-i", "ZERO.PIC"}, {{msg::badHeader.sjis, "ZERO.PIC"}}, "",
         std::string("tovix: ZERO.PIC: ") + msg::badHeader.english},
        {"a height of 0x8000", {".bmp", "TALL.PIC"}, {{msg::badHeader.sjis, "TALL.PIC"}}, "",
         std::string("tovix: TALL.PIC: ") + msg::badHeader.english},
        {"the PC-9801 report", {"-98", "X.PIC"}, {},
         formatted(msg::conversion.english, "", "X.PIC", "X.") + size + comment +
             formatted(msg::widening.english, 5, 4, 8, 10) + formatted(msg::dither.english, 4),
         ""},
    };
}

struct LocaleCase {
    const char* name;
    std::vector<std::string> env;
    enum { dos, japanese, english } speaks;
    bool latin1;
};

const LocaleCase kLocales[] = {
    {"unset", {"LC_ALL="}, LocaleCase::dos, false},
    {"C", {"LC_ALL=C"}, LocaleCase::dos, false},
    {"POSIX", {"LC_ALL=POSIX"}, LocaleCase::dos, false},
    {"ja_JP.SJIS", {"LC_ALL=ja_JP.SJIS"}, LocaleCase::dos, false},
    {"C.UTF-8", {"LC_ALL=C.UTF-8"}, LocaleCase::japanese, false},
    {"ja_JP.UTF-8", {"LC_ALL=", "LANG=ja_JP.UTF-8"}, LocaleCase::japanese, false},
    {"en_US.UTF-8", {"LC_ALL=en_US.UTF-8"}, LocaleCase::english, false},
    {"de_DE.UTF-8", {"LC_ALL=", "LC_MESSAGES=de_DE.UTF-8", "LC_CTYPE=de_DE.UTF-8"}, LocaleCase::english, false},
    {"en_US.ISO-8859-1", {"LC_ALL=en_US.ISO-8859-1"}, LocaleCase::english, true},
};

// The UTF-8 text in ISO-8859-1: what it lacks becomes "?".
std::string latin1Of(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        out += length == 1 ? static_cast<char>(c) : '?';
        i += length;
    }
    return out;
}

TEST(Locales, EveryCommandInEveryLocale) {
    for (const Command& command : commands()) {
        TempDir dir;
        dir.write("X.PIC", picture());
        dir.write("BAD.PIC", "not a picture");
        dir.write("ZERO.PIC", picHeader("", 0x0000, 15, 0, 4));
        dir.write("TALL.PIC", picHeader("", 0x0000, 15, 4, 0x8000));
        ProgramResult reference = runTovixBinary(command.args, dir.path());
        for (const LocaleCase& locale : kLocales) {
            SCOPED_TRACE(std::string(command.what) + " in " + locale.name);
            RunSettings settings;
            settings.env = locale.env;
            ProgramResult run = runTovixBinary(command.args, dir.path(), settings);
            EXPECT_EQ(run.status, reference.status);
            switch (locale.speaks) {
                case LocaleCase::dos:
                    EXPECT_TRUE(run.output == reference.output);
                    EXPECT_EQ(run.errors, "");
                    break;
                case LocaleCase::japanese: {
                    // The C locale's report in UTF-8 on standard output, its problems on
                    // standard error, each after "tovix: " and the name it is about.
                    std::string report = reference.output;
                    std::string problems;
                    for (const auto& [line, name] : command.problems) {
                        report.erase(report.find(line), line.size());
                        problems += std::string("tovix: ") + (name != nullptr ? std::string(name) + ": " : "") +
                                    fromCp932(line);
                    }
                    if (command.args.empty()) report = msg::help.sjis;  // the whole help, localised
                    if (command.what == std::string("a name that matches nothing"))
                        problems = "tovix: " + fromCp932(formatted(msg::noMatch.sjis, "NONE.PIC"));
                    EXPECT_EQ(run.output, fromCp932(report));
                    EXPECT_EQ(run.errors, problems);
                    break;
                }
                case LocaleCase::english:
                    EXPECT_EQ(run.output, locale.latin1 ? latin1Of(command.englishOut) : command.englishOut);
                    EXPECT_EQ(run.errors, command.englishErr);
                    break;
            }
        }
    }
}

TEST(Locales, LongOptionsInEveryLocale) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, {}, 0, msg::help.sjis, ""},
        {{"-h"}, {}, 0, msg::help.sjis, ""},
        {{"--help"}, {"LC_ALL=en_US.UTF-8"}, 0, msg::help.english, ""},
        {{"--version"}, {}, 0, msg::version.sjis, ""},
        {{"--version"}, {"LC_ALL=en_US.UTF-8"}, 0, msg::version.english, ""},
        // The C locale gets the DOS program's usage text.
        {{"-?"}, {}, 0, msg::usage.sjis, ""},
        {{"--frobnicate"}, {}, 1, formatted(msg::badOption.sjis, "-frobnicate"), ""},
        {{"--frobnicate"}, {"LC_ALL=en_US.UTF-8"}, 1, "", "tovix: bad option --frobnicate (see tovix --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.env.empty() ? "" : " " + c.env[0]));
        RunSettings settings;
        settings.env = c.env;
        ProgramResult run = runTovixBinary(c.args, dir.path(), settings);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.out);
        EXPECT_EQ(run.errors, c.err);
    }
}

// In a UTF-8 locale names are UTF-8: '?' and classes take whole characters, a byte
// that is no UTF-8 counts as one, and a new name keeps the case of its picture's.
TEST(Locales, NamesInUtf8) {
    struct Case {
        const char* file;
        const char* pattern;
        const char* output;  // the name the BMP gets, or "" when the pattern must not match
    };
    const Case cases[] = {
        {"絵.pic", "?.pic", "絵.bmp"},
        {"絵.pic", "[絵x].PIC", "絵.bmp"},
        {"絵.pic", "??.pic", ""},
        {"\xFF.pic", "?.pic", "\xFF.bmp"},
        {"x.pic", "x.pic", "x.bmp"},
        {"x.pic", "X", "x.bmp"},
        {"Éclair.pic", "É*", "Éclair.bmp"},
        {"X.PIC", "x.pic", "X.BMP"},
        {"Mixed.Pic", "mixed", "Mixed.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with " + c.pattern);
        TempDir dir;
        dir.write(c.file, picture());
        RunSettings settings;
        settings.env = {"LC_ALL=C.UTF-8"};
        ProgramResult run = runTovixBinary({".bmp", c.pattern}, dir.path(), settings);
        EXPECT_EQ(run.status, c.output[0] != '\0' ? 0 : 1);  // a pattern that matches nothing fails
        std::vector<std::string> expected = {c.file};
        if (c.output[0] != '\0') {
            expected.push_back(c.output);
            EXPECT_NE(run.output.find(std::string(c.file) + " -> " + c.output), std::string::npos) << run.output;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.list(), expected);
    }
    // The C locale reads the same names as Shift-JIS and forms new ones in capitals.
    TempDir dir;
    dir.write("x.pic", picture());
    ProgramResult run = runTovixBinary({".bmp", "x.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"X.BMP", "x.pic"}));
}

// --keep-going over an archive with damaged pictures: each fails alone, its target
// stays and nothing is left behind, the others are converted, and a summary and the
// status say how it went. Without it the first such picture ends the run.
TEST(KeepGoing, DamagedPicturesFailAlone) {
    const std::string good = picture();
    PicPicture big;
    big.depth = 24;
    big.width = 600;
    big.height = 600;
    for (int i = 0; i < 600 * 600; ++i) big.pixels.push_back(colourCode(big, unsigned(i % 251), unsigned(i % 13), 7));
    std::vector<uint8_t> bigBytes = encodePic(big).bytes;
    std::string truncated = good.substr(0, good.size() / 2);
    std::string depth32 = good;
    depth32[good.find('\x1A') + 4] = 0;   // the depth word: 0x0020
    depth32[good.find('\x1A') + 5] = 32;
    auto fill = [&](const TempDir& dir) {
        dir.write("A.PIC", good);
        dir.write("B.PIC", truncated);
        dir.write("C.PIC", depth32);
        dir.write("D.PIC", std::string(bigBytes.begin(), bigBytes.end()));
        dir.write("E.PIC", good);
        dir.write("D.BMP", "the old D");
    };
    for (bool keepGoing : {true, false}) {
        SCOPED_TRACE(keepGoing ? "--keep-going" : "without it");
        TempDir dir;
        fill(dir);
        RunSettings settings;
        settings.fileSizeLimit = 200000;  // D's 1 MB BMP cannot be written
        std::vector<std::string> args = {".bmp", "A.PIC", "B.PIC", "C.PIC", "D.PIC", "E.PIC"};
        if (keepGoing) args.push_back("--keep-going");
        ProgramResult run = runTovixBinary(args, dir.path(), settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(dir.read("D.BMP"), "the old D");
        EXPECT_EQ(dir.hiddenNames(), std::vector<std::string>{});
        if (keepGoing) {
            EXPECT_TRUE(dir.exists("A.BMP"));
            EXPECT_TRUE(dir.exists("E.BMP"));
            EXPECT_FALSE(dir.exists("B.BMP"));
            EXPECT_FALSE(dir.exists("C.BMP"));
            const std::string summary = formatted(msg::summary.sjis, 2, 3);
            ASSERT_GE(run.output.size(), summary.size());
            EXPECT_EQ(run.output.substr(run.output.size() - summary.size()), summary);
        } else {
            EXPECT_TRUE(dir.exists("A.BMP"));
            EXPECT_FALSE(dir.exists("E.BMP"));  // the run ended at B
        }
    }
    // Every picture converted: status 0.
    TempDir dir;
    dir.write("A.PIC", good);
    ProgramResult run = runTovixBinary({".bmp", "--keep-going", "A.PIC"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(formatted(msg::summary.sjis, 1, 0)), std::string::npos);
}

}  // namespace
