// Big collections, end to end with the built program: the exit status and messages
// of names that match nothing and of pictures that fail, in the C, English and
// Japanese locales; --no-backup; --recursive with --output-dir over a small tree;
// --jobs against one picture at a time, byte for byte; the progress line on a
// terminal; xargs -P over many files with every report block whole.
#include <dirent.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A small picture with a comment, so that its report block has four lines; the
// colours differ with the seed.
std::string picture(unsigned seed = 0) {
    PicPicture p;
    p.depth = 15;
    p.width = 8;
    p.height = 4;
    p.comment = "/MM/AUme/:sample";
    for (int i = 0; i < 32; ++i) p.pixels.push_back(colourCode(p, unsigned(i + seed) % 32, 3, unsigned(i % 5)));
    return bytesOf(encodePic(p));
}

// Noise, so that its last byte carries picture data: cut by it, the picture reads
// past its end once, as its last line is decoded.
std::string noise() {
    PicPicture p;
    p.depth = 24;
    p.width = 16;
    p.height = 16;
    std::mt19937 random(20260301);
    for (int i = 0; i < p.width * p.height; ++i) p.pixels.push_back(static_cast<uint32_t>(random() & 0xFFFFFF));
    return bytesOf(encodePic(p));
}

std::string cutByLastByte() {
    std::string bytes = noise();
    return bytes.substr(0, bytes.size() - 1);
}

// The header alone: the first read past the end gets zeros, the second ends the run.
std::string headerOnly() { return noise().substr(0, 13); }

using Snapshot = std::map<std::string, std::string>;

// Every file below the directory (its path from there) with its bytes, links as
// "-> target".
Snapshot snapshotOf(const std::string& root, const std::string& below = "") {
    Snapshot files;
    std::string folder = below.empty() ? root : root + "/" + below;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        std::string path = below.empty() ? name : below + "/" + name;
        struct stat info {};
        ::lstat((root + "/" + path).c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            char target[256] = {};
            ssize_t n = ::readlink((root + "/" + path).c_str(), target, sizeof target - 1);
            files[path] = "-> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(info.st_mode)) {
            files[path + "/"] = "";
            Snapshot inside = snapshotOf(root, path);
            files.insert(inside.begin(), inside.end());
        } else {
            files[path] = readFileBytes(root + "/" + path);
        }
    }
    return files;
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += arg + " ";
    return text;
}

// --- Statuses and messages ------------------------------------------------------

// The pictures of the status cases by name.
std::string contentOf(const std::string& name) {
    if (name == "BAD") return "not a picture";
    if (name == "CUT") return cutByLastByte();
    if (name == "SHORT") return headerOnly();
    return picture(static_cast<unsigned char>(name[0]));
}

// What a run of one picture alone prints on standard output in the locale: its
// report block (with the problems inside it, in the C locale); "A>OUT.BMP" runs it
// with -oOUT.BMP.
std::string aloneOf(const std::string& entry, const std::vector<std::string>& env) {
    std::size_t arrow = entry.find('>');
    const std::string name = entry.substr(0, arrow);
    TempDir dir;
    dir.write(name + ".PIC", contentOf(name));
    RunSettings settings;
    settings.env = env;
    std::vector<std::string> args{".bmp", name + ".PIC"};
    if (arrow != std::string::npos) args.push_back("-o" + entry.substr(arrow + 1));
    return runTovixBinary(args, dir.path(), settings).output;
}

struct StatusCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> dos;     // the C locale's standard output: the pictures as each alone prints it
    bool dosSummary;                  // and then the summary (--keep-going)
    std::vector<std::string> blocks;  // outside it, the pictures whose blocks standard output holds
    std::vector<std::string> problems;  // and standard error's lines, in English ("NAME|text" for the
                                        // texts that follow a picture's name)
    int converted, failed;            // the summary, when there is one
    bool summary;                     // outside the C locale
};

// A problem's line in the locale: "tovix: ", the picture's name where the text
// follows one, the text with its argument.
std::string problemLine(const std::string& problem, bool japanese) {
    std::size_t bar = problem.find('|');
    std::string name = bar == std::string::npos ? "" : problem.substr(0, bar);
    std::string key = bar == std::string::npos ? problem : problem.substr(bar + 1);
    std::size_t space = key.find(' ');
    std::string argument = space == std::string::npos ? "" : key.substr(space + 1);
    key = key.substr(0, space);
    const Text& text = key == "notPic"        ? msg::notPic
                       : key == "readPastEnd" ? msg::readPastEnd
                       : key == "noMatch"     ? msg::noMatch
                                              : msg::noPatternMatch;
    const char* form = japanese ? reinterpret_cast<const char*>(text.utf8) : text.english;
    return "tovix: " + (name.empty() ? "" : name + ": ") + formatted(form, argument.c_str());
}

const StatusCase kStatusCases[] = {
    {"every picture converted", {".bmp", "A.PIC", "B.PIC"}, 0, {"A", "B"}, false, {"A", "B"}, {}, 2, 0, true},
    {"a missing name after a picture", {".bmp", "A.PIC", "NONE.PIC"}, 1, {"A"}, false, {"A"}, {"noMatch NONE.PIC"}, 1, 1,
     true},
    {"a missing name alone", {".bmp", "NONE.PIC"}, 1, {}, false, {}, {"noMatch NONE.PIC"}, 0, 1, false},
    {"a pattern that matches nothing", {".bmp", "Z*.PIC"}, 1, {}, false, {}, {"noPatternMatch Z*.PIC"}, 0, 1, false},
    {"a failed picture before a good one", {".bmp", "BAD.PIC", "A.PIC"}, 1, {"BAD", "A"}, false, {"A"},
     {"BAD.PIC|notPic"}, 1, 1, true},
    {"-o after a name that matches nothing", {".bmp", "-oOUT.BMP", "NONE.PIC", "A.PIC"}, 1, {"A>OUT.BMP"}, false,
     {"A>OUT.BMP"}, {"noMatch NONE.PIC"}, 1, 1, true},
    {"--keep-going counts a missing name as failed", {".bmp", "--keep-going", "NONE.PIC", "A.PIC"}, 1, {"A"}, true,
     {"A"}, {"noMatch NONE.PIC"}, 1, 1, true},
    // A picture read past its end once is converted, with the problem told.
    {"a picture read past its end once", {".bmp", "CUT.PIC"}, 0, {"CUT"}, false, {"CUT"}, {"CUT.PIC|readPastEnd"}, 1,
     0, false},
    // The second read past the end ends the run: the C locale tells both reads,
    // the others once, and no block for a picture whose output was not made.
    {"a second read past the end", {".bmp", "SHORT.PIC", "A.PIC"}, 1, {"SHORT"}, false, {}, {"SHORT.PIC|readPastEnd"}, 0,
     0, false},
};

TEST(Statuses, MissingNamesEmptyPatternsAndFailedPicturesInThreeLocales) {
    const std::vector<std::string> locales[] = {{}, {"LC_ALL=en_US.UTF-8"}, {"LC_ALL=ja_JP.UTF-8"}};
    for (const StatusCase& c : kStatusCases) {
        for (const std::vector<std::string>& env : locales) {
            const bool dos = env.empty();
            const bool japanese = !dos && env[0] == "LC_ALL=ja_JP.UTF-8";
            SCOPED_TRACE(std::string(c.what) + (dos ? " in C" : " in " + env[0]));
            TempDir dir;
            for (const char* name : {"A", "B", "BAD", "CUT", "SHORT"}) dir.write(std::string(name) + ".PIC", contentOf(name));
            RunSettings settings;
            settings.env = env;
            ProgramResult run = runTovixBinary(c.args, dir.path(), settings);
            EXPECT_EQ(run.status, c.status);
            std::string out, err;
            for (const std::string& picture : dos ? c.dos : c.blocks) out += aloneOf(picture, env);
            if (dos) {
                // The C locale keeps its bytes: no message for a name that matches
                // nothing, and the summary only with --keep-going.
                if (c.dosSummary) out += formatted(msg::summary.sjis, c.converted, c.failed);
            } else {
                for (const std::string& problem : c.problems) err += problemLine(problem, japanese);
                if (c.summary)
                    out += formatted(japanese ? reinterpret_cast<const char*>(msg::summary.utf8) : msg::summary.english,
                                     c.converted, c.failed);
            }
            EXPECT_EQ(run.output, out);
            EXPECT_EQ(run.errors, err);
        }
    }
}

// The command lines that are refused before anything is touched.
TEST(Statuses, OptionsThatCannotGoTogether) {
    struct Case {
        std::vector<std::string> args;
        std::string sjis;     // the C locale's message
        std::string english;  // on standard error
    };
    const Case cases[] = {
        {{"-oout/", "A.PIC"}, formatted(msg::outputNameIsFolder.sjis, "out/", "out/"),
         "tovix: -oout/ names a folder (to write into a folder, use --output-dir=out/)\n"},
        {{"-oX.BMP", "--output-dir=out", "A.PIC"}, msg::outputNameAndFolder.sjis,
         "tovix: -o and --output-dir cannot be used together\n"},
        {{"--jobs=2", "-98", "A.PIC"}, msg::jobsOnScreen.sjis, std::string("tovix: ") + msg::jobsOnScreen.english},
        {{"--jobs", "-k", "A.PIC"}, msg::jobsOnScreen.sjis, std::string("tovix: ") + msg::jobsOnScreen.english},
        {{"--jobs=0", "A.PIC"}, formatted(msg::badOption.sjis, "-jobs=0"), "tovix: bad option --jobs=0 (see tovix --help)\n"},
        {{"--output-dir=", "A.PIC"}, formatted(msg::badOption.sjis, "-output-dir="),
         "tovix: bad option --output-dir= (see tovix --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        TempDir dir;
        dir.write("A.PIC", picture());
        ProgramResult dos = runTovixBinary(c.args, dir.path());
        EXPECT_EQ(dos.status, 1);
        EXPECT_EQ(dos.output, c.sjis);
        RunSettings settings;
        settings.env = {"LC_ALL=en_US.UTF-8"};
        ProgramResult english = runTovixBinary(c.args, dir.path(), settings);
        EXPECT_EQ(english.status, 1);
        EXPECT_EQ(english.errors, c.english);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"A.PIC"});
    }
}

// With x.pic and X.PIC side by side, each name as typed takes its own file, though
// both show as DOS shows them.
TEST(Names, TheExactSpellingComesFirst) {
    TempDir dir;
    PicPicture small, capital;
    for (PicPicture* p : {&small, &capital}) {
        p->depth = 15;
        p->width = 4;
        p->height = 2;
        p->pixels.assign(8, 0);
    }
    small.comment = "small letters";
    capital.comment = "capitals";
    dir.write("x.pic", bytesOf(encodePic(small)));
    dir.write("X.PIC", bytesOf(encodePic(capital)));
    for (const char* name : {"x.pic", "X.PIC"}) {
        ProgramResult run = runTovixBinary({"-i", name}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.rfind("X.PIC\n", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(name[0] == 'x' ? "small letters" : "capitals"), std::string::npos) << name;
    }
}

// --- Outputs ------------------------------------------------------------------

// The old target is replaced in one step and no backup is made: an old .bak stays
// as it was, and nothing is left behind.
TEST(NoBackup, ReplacesTheTargetAndLeavesTheBackupAlone) {
    for (const char* format : {".bmp", ".q0", ".png"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        writeDatedPicture(dir, picture());
        const std::string extension = std::string(format + 1) == "q0" ? "Q0" : std::string(format + 1) == "bmp" ? "BMP" : "PNG";
        dir.write("P." + extension, "old target");
        dir.write("P.bak", "old backup");
        ProgramResult run = runTovixBinary({format, "--no-backup", "P.PIC"}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read("P." + extension), cleanConversion(format, picture(), "P." + extension));
        EXPECT_EQ(dir.read("P.bak"), "old backup");
        EXPECT_EQ(dir.hiddenNames(), std::vector<std::string>{});
    }
}

// A small tree: pictures in nested folders, a link that loops back, a link to a
// folder, a hidden folder, a scratch file of an earlier run lying about and a file
// that is no picture.
void makeTree(const TempDir& dir) {
    for (const char* folder : {"pics", "pics/sub", "pics/sub/deeper", "pics/.hidden", "elsewhere"})
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
    dir.write("pics/a.pic", picture(1));
    dir.write("pics/sub/b.pic", picture(2));
    dir.write("pics/sub/deeper/c.PIC", picture(3));
    dir.write("pics/sub/.b.pic.k3Qz9a", picture(4));  // hidden: never a picture
    dir.write("pics/.hidden/h.pic", picture(5));
    dir.write("pics/notes.txt", "not a picture");
    dir.write("elsewhere/e.pic", picture(6));
    ASSERT_EQ(::symlink("..", dir.file("pics/sub/loop").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere", dir.file("pics/linked").c_str()), 0);
}

TEST(Recursive, TreeIntoAnOutputFolder) {
    struct Case {
        std::vector<std::string> env;
        std::vector<std::string> outputs;  // the files made in out/
        std::string line;                  // one conversion line of the report
    };
    const Case cases[] = {
        {{}, {"out/", "out/A.BMP", "out/SUB/", "out/SUB/B.BMP", "out/SUB/DEEPER/", "out/SUB/DEEPER/C.BMP"},
         "[PIC->BMP] PICS\\SUB\\DEEPER\\C.PIC -> out\\SUB\\DEEPER\\C.BMP\n"},
        {{"LC_ALL=en_US.UTF-8"}, {"out/", "out/a.bmp", "out/sub/", "out/sub/b.bmp", "out/sub/deeper/", "out/sub/deeper/c.BMP"},
         "[PIC->BMP] pics/sub/deeper/c.PIC -> out/sub/deeper/c.BMP\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env.empty() ? "C" : c.env[0]);
        TempDir dir;
        makeTree(dir);
        const Snapshot before = snapshotOf(dir.path());
        RunSettings settings;
        settings.env = c.env;
        ProgramResult run = runTovixBinary({"--recursive", "--output-dir=out", ".bmp", "pics"}, dir.path(), settings);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        Snapshot after = snapshotOf(dir.path());
        std::vector<std::string> made;
        for (const auto& [path, bytes] : after)
            if (before.count(path) == 0) made.push_back(path);
        EXPECT_EQ(made, c.outputs);
        for (const auto& [path, bytes] : before) EXPECT_EQ(after[path], bytes) << path;  // the tree is as it was
        // Again: the old outputs become their backups inside the output folder.
        EXPECT_EQ(runTovixBinary({"--recursive", "--output-dir=out", ".bmp", "pics/"}, dir.path(), settings).status, 0);
        EXPECT_EQ(dir.read(c.outputs[3].substr(0, c.outputs[3].size() - 3) + "bak"), after[c.outputs[3]]);
    }
}

TEST(Recursive, PatternsApplyInEveryFolder) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> made;  // the outputs, beside their pictures
    };
    const Case cases[] = {
        {{"--recursive", ".bmp", "pics/b*"}, 0, {"pics/sub/B.BMP"}},
        {{"--recursive", ".bmp", "pics/[ac]*.pic"}, 0, {"pics/A.BMP", "pics/sub/deeper/C.BMP"}},
        {{"--recursive", ".bmp", "pics/sub/"}, 0, {"pics/sub/B.BMP", "pics/sub/deeper/C.BMP"}},
        {{"--recursive", ".bmp", "pics/h*"}, 1, {}},   // only in a hidden folder
        {{"--recursive", ".bmp", "nothere/"}, 1, {}},  // no such folder
        {{".bmp", "pics/*.pic"}, 0, {"pics/A.BMP"}},   // without --recursive: the folder alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        TempDir dir;
        makeTree(dir);
        const Snapshot before = snapshotOf(dir.path());
        ProgramResult run = runTovixBinary(c.args, dir.path());
        EXPECT_EQ(run.status, c.status);
        std::vector<std::string> made;
        for (const auto& [path, bytes] : snapshotOf(dir.path()))
            if (before.count(path) == 0) made.push_back(path);
        EXPECT_EQ(made, c.made);
    }
    // Outside the C locale a folder that is not there is named.
    TempDir dir;
    RunSettings settings;
    settings.env = {"LC_ALL=en_US.UTF-8"};
    ProgramResult run = runTovixBinary({"--recursive", ".bmp", "nothere/"}, dir.path(), settings);
    EXPECT_EQ(run.errors, "tovix: nothere/: no such folder\n");
}

// --- --jobs -------------------------------------------------------------------

// A folder of pictures with, in the middle, a damaged one, two that read past
// their end once (the second of which is the run's second read past an end), one
// whose second read past the end ends the run, and two names for one output.
void fillBatch(const TempDir& dir) {
    const char* names[] = {"A01", "A02", "A03", "A04", "A05", "A06", "A07", "A08", "A09", "A10", "A11", "A12"};
    for (unsigned i = 0; i < 12; ++i) dir.write(std::string(names[i]) + ".PIC", picture(i));
    dir.write("A04.PIC", "not a picture");
    dir.write("A05.PIC", cutByLastByte());
    dir.write("A08.PIC", cutByLastByte());
    dir.write("A10.PIC", headerOnly());
    dir.write("x.pic", picture(20));
    dir.write("X.PIC", picture(21));
    dir.write("A02.BMP", "old A02");
}

TEST(Jobs, EqualToOneAtATimeByteForByte) {
    const std::vector<std::vector<std::string>> commands = {
        {".bmp", "A0*.PIC", "NONE.PIC", "A1*.PIC", "x.pic", "X.PIC"},
        {".bmp", "--keep-going", "A0*.PIC", "NONE.PIC", "A1*.PIC", "x.pic", "X.PIC"},
        {".bmp", "--keep-going", "A01.PIC", "A05.PIC", "A02.PIC", "A03.PIC", "A08.PIC", "A09.PIC"},
        {".q0", "A01.PIC", "A04.PIC", "Z*.PIC", "A02.PIC", "A03.PIC"},
        {"-i", "A0*.PIC", "NONE.PIC"},
    };
    for (const std::vector<std::string>& args : commands) {
        for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"LC_ALL=en_US.UTF-8"}}) {
            SCOPED_TRACE(joined(args) + (env.empty() ? "" : env[0]));
            RunSettings settings;
            settings.env = env;
            TempDir serialDir, jobsDir;
            fillBatch(serialDir);
            fillBatch(jobsDir);
            ProgramResult serial = runTovixBinary(args, serialDir.path(), settings);
            std::vector<std::string> withJobs = args;
            withJobs.insert(withJobs.begin(), "--jobs=4");
            ProgramResult jobs = runTovixBinary(withJobs, jobsDir.path(), settings);
            EXPECT_EQ(jobs.status, serial.status);
            EXPECT_EQ(jobs.output, serial.output);
            EXPECT_EQ(jobs.errors, serial.errors);
            EXPECT_EQ(snapshotOf(jobsDir.path()), snapshotOf(serialDir.path()));
        }
    }
}

// --- Progress and parallel runs ----------------------------------------------------

// Runs the program with its standard streams on a new pseudo-terminal and gives
// what the terminal showed.
std::string onTerminal(const std::vector<std::string>& args, const std::string& directory, const char* locale) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(directory.c_str()) != 0) _exit(127);
        ::setenv("LC_ALL", locale, 1);
        std::vector<char*> argv{const_cast<char*>(TOVIX_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TOVIX_BINARY, argv.data());
        _exit(127);
    }
    std::string shown;
    char chunk[4096];
    for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, static_cast<std::size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return shown;
}

TEST(Progress, ShownOnATerminalAndNeverOnAPipe) {
    if (::access("/dev/ptmx", R_OK | W_OK) != 0) GTEST_SKIP() << "no pseudo-terminals here; the progress line is not tested";
    TempDir dir;
    for (const char* name : {"a.pic", "b.pic", "c.pic"}) dir.write(name, picture());
    const std::vector<std::string> args{".bmp", "a.pic", "b.pic", "c.pic"};
    const std::string shown = onTerminal(args, dir.path(), "en_US.UTF-8");
    for (const char* line : {"\r1/3 a.pic\033[K", "\r2/3 b.pic\033[K", "\r3/3 c.pic\033[K"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    // Taken away before each report, and cleared before the summary ends the run.
    const std::string erase = "\r\033[K";
    EXPECT_NE(shown.find(erase + "[PIC->BMP] b.pic -> b.bmp"), std::string::npos) << shown;
    const std::string end = erase + "3 converted, 0 failed\r\n";
    ASSERT_GE(shown.size(), end.size());
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
    // One picture, or the C locale: no progress line.
    EXPECT_EQ(onTerminal({".bmp", "a.pic"}, dir.path(), "en_US.UTF-8").find("1/1"), std::string::npos);
    EXPECT_EQ(onTerminal(args, dir.path(), "C").find("1/3"), std::string::npos);
    // On a pipe: none.
    RunSettings settings;
    settings.env = {"LC_ALL=en_US.UTF-8"};
    ProgramResult piped = runTovixBinary(args, dir.path(), settings);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.errors, "");
}

// xargs -P 8 over many pictures, every run writing to one pipe: each report block
// comes whole, its four lines together.
TEST(Parallel, XargsKeepsEveryBlockWhole) {
    TempDir dir;
    constexpr int kPictures = 240;
    for (int i = 0; i < kPictures; ++i) dir.write(formatted("P%03d.PIC", i), picture(static_cast<unsigned>(i)));
    RunSettings settings;
    settings.binary = "/bin/sh";
    ProgramResult run = runTovixBinary(
        {"-c", std::string("ls | grep 'PIC$' | xargs -n 3 -P 8 ") + TOVIX_BINARY + " .bmp"}, dir.path(), settings);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < run.output.size();) {
        std::size_t end = run.output.find('\n', at);
        if (end == std::string::npos) end = run.output.size();
        lines.push_back(run.output.substr(at, end - at));
        at = end + 1;
    }
    int blocks = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("[PIC->BMP] ", 0) != 0) continue;
        ++blocks;
        ASSERT_LT(i + 3, lines.size());
        for (std::size_t j = i + 1; j <= i + 3; ++j) EXPECT_EQ(lines[j].rfind("           ", 0), 0u) << lines[i] << " / " << lines[j];
    }
    EXPECT_EQ(blocks, kPictures);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(4 * kPictures));
}

}  // namespace
