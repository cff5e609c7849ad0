// The option pass and the file pass of the command line, with test doubles in place
// of the conversion and the header report.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/formats.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Owns the argument strings and presents them in the form main receives: a writable char* array
// with the program name first and a null at the end. The pointers aim into the strings' own
// buffers, so strings must stay unchanged once the constructor is done, and a copy would still
// point into the object it was copied from.
struct Argv {
    explicit Argv(std::vector<std::string> args) : strings(std::move(args)) {
        strings.insert(strings.begin(), "tovix");
        // Pointers are taken only after the insert, because inserting shifts the elements and
        // short strings can hold their characters inside the object itself.
        for (std::string& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    // Counts strings, not pointers, so the closing null is left out: {"-a"} gives 2.
    int argc() const { return static_cast<int>(strings.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

struct OptionCase {
    std::vector<std::string> args;
    const char* format;  // the selector's name, or "" for the display (-98)
    int16_t aspectM, aspectN;
    // The low byte holds the -m number and the high byte the pattern, so "-m8:2" gives 0x0208.
    // With no usable number the low byte is 4, as "-mz:1" giving 0x0104 shows.
    uint16_t dither;
    // The N of -x, with 0 when no widening was asked for. A digit outside the accepted range falls
    // back to 3, as with -x7 and -x0, while -98 sets 4.
    int16_t widen;
};

TEST(OptionPass, GathersSettingsFromTheWholeLine) {
    const OptionCase cases[] = {
        {{"x.pic"}, "q0", 0, 0, 0, 0},
        {{".bmp", ".tif", "x.pic"}, "tif", 0, 0, 0, 0},  // the later selector wins
        {{".BMP"}, "bmp", 0, 0, 0, 0},
        {{".Pmy"}, "pmy", 0, 0, 0, 0},                   // accepted though not in the usage text
        {{"-98", ".bmp"}, "bmp", 0, 0, 0, 4},            // -98 set both, .bmp only the format
        {{"-98xyz"}, "", 0, 0, 0, 4},                    // only the character after '9' counts
        {{"-a"}, "q0", 1, 1, 0, 0},
        {{"-a3"}, "q0", 3, 0, 0, 0},                     // only the first number
        {{"-a3:2"}, "q0", 3, 2, 0, 0},
        {{"-a0x10:2"}, "q0", 16, 2, 0, 0},
        {{"-a010,7"}, "q0", 8, 7, 0, 0},                 // octal, any separator
        {{"-a:5"}, "q0", 0, 5, 0, 0},
        {{"-a-3:-4"}, "q0", -3, -4, 0, 0},
        {{"-m"}, "q0", 0, 0, 4, 0},
        {{"-m3"}, "q0", 0, 0, 3, 0},
        {{"-m8:2"}, "q0", 0, 0, 0x0208, 0},
        {{"-m82"}, "q0", 0, 0, 8, 0},                    // a separator but no pattern digit
        {{"-m4:9"}, "q0", 0, 0, 4, 0},
        {{"-mz:1"}, "q0", 0, 0, 0x0104, 0},
        {{"-m8:2", "-m3"}, "q0", 0, 0, 3, 0},            // a new -m clears the pattern
        {{"-x"}, "q0", 0, 0, 0, 3},
        {{"-x5"}, "q0", 0, 0, 0, 5},
        {{"-x1"}, "q0", 0, 0, 0, 1},
        {{"-x7"}, "q0", 0, 0, 0, 3},
        {{"-x0"}, "q0", 0, 0, 0, 3},
    };
    for (const OptionCase& c : cases) {
        Argv a(c.args);
        // Fresh options for each row, so the columns a row does not touch check the defaults.
        RunOptions options;
        gatherOptions(a.argc(), a.argv(), options);
        // Index 0 is the program name, so this labels a failure with the row's first argument; a
        // row therefore needs at least one.
        SCOPED_TRACE(a.strings[1]);
        // Formats are compared by address, so formatNamed has to return the same object each time
        // it is given the same name.
        EXPECT_EQ(options.format, c.format[0] == '\0' ? &screenFormat() : formatNamed(c.format));
        EXPECT_EQ(options.forcedAspectM, c.aspectM);
        EXPECT_EQ(options.forcedAspectN, c.aspectN);
        EXPECT_EQ(options.ditherRequest, c.dither);
        EXPECT_EQ(options.widenDivisor, c.widen);
    }
}

TEST(OptionPass, FlagsAndSilentTails) {
    // Unknown tails are passed over without an error and without undoing earlier settings: -ipx
    // leaves what -ipr set, -tq leaves -tm, and -fz changes nothing checked here. Neither -ipr nor
    // -ipx counts as a plain -i, so headerOnly stays false.
    Argv a({"-d-", "-tm", "-ipr", "-mm", "-k", "-z2", "-oout.bmp", "-ipx", "-tq", "-fz", "x.pic"});
    RunOptions options;
    gatherOptions(a.argc(), a.argv(), options);
    EXPECT_FALSE(options.copyDate);
    EXPECT_TRUE(options.tiffMotorola);
    EXPECT_TRUE(options.infoIpr);
    EXPECT_TRUE(options.keepMmHeader);
    EXPECT_TRUE(options.waitKeyPerPicture);
    EXPECT_EQ(options.traceLevel, 2);
    EXPECT_TRUE(options.outputNameGiven);
    EXPECT_EQ(options.outputName, "out.bmp");
    EXPECT_FALSE(options.headerOnly);

    // The reverse direction: a later -fal cancels -ipr and a later -ti cancels -tm. A bare -i
    // selects the header report, and -z without a digit means level 1.
    Argv b({"-ipr", "-fal", "-tm", "-ti", "-d0", "-d", "-i", "-z"});
    RunOptions later;
    gatherOptions(b.argc(), b.argv(), later);
    EXPECT_FALSE(later.infoIpr);
    EXPECT_FALSE(later.tiffMotorola);
    EXPECT_TRUE(later.copyDate);
    EXPECT_TRUE(later.headerOnly);
    EXPECT_EQ(later.traceLevel, 1);
}

TEST(OptionPass, OutputNameIsKeptWhole) {
    std::string longName(200, 'n');
    Argv a({"-o" + longName});
    RunOptions options;
    gatherOptions(a.argc(), a.argv(), options);
    EXPECT_EQ(options.outputName, longName);
}

struct ErrorCase {
    std::vector<std::string> args;
    int status;
    std::string output;  // UTF-8
};

TEST(OptionPass, CommandLineErrorsEndTheRun) {
    const ErrorCase cases[] = {
        {{".tiff", "x.pic"}, 1, "知らないフォーマットだ\n"},
        {{"."}, 1, "知らないフォーマットだ\n"},
        {{"-a300:1"}, 1, "アスペクト比の値が大きすぎる\n"},
        {{"-a1:256"}, 1, "アスペクト比の値が大きすぎる\n"},
        {{"-a70000"}, 1, "アスペクト比の値が大きすぎる\n"},
        {{"-Q"}, 1, "オプション指定がおかしい[ -Q ]\n"},
        {{"-9x"}, 1, "オプション指定がおかしい[ -9x ]\n"},
        {{"-9"}, 1, "オプション指定がおかしい[ -9 ]\n"},
        {{"-o", "out.bmp"}, 1, "オプション指定がおかしい[ -o ]\n"},
    };
    for (const ErrorCase& c : cases) {
        Argv a(c.args);
        RunOptions options;
        // Has to exist before the call below, so that the message printed on the way out is
        // caught.
        CapturedOutput out;
        // These arguments make gatherOptions end the program rather than return, so the call is
        // wrapped to obtain the exit status as a value.
        int status = exitStatusOf([&] { gatherOptions(a.argc(), a.argv(), options); });
        SCOPED_TRACE(a.strings[1]);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.text(), toCp932(c.output));
    }
}

// The usage text, byte for byte, as the three ways of asking for it print it.
TEST(Usage, PrintsTheTwentyOneLinesInShiftJis) {
    const std::string expected = toCp932(
        "Tovix v0.82    PIC -> 無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
        "usage: Tovix [.FMT] [-opts] picfile(s)[.pic]\n"
        " .FMT       出力フォーマット指定 .tif .bmp .rgb .q0 .djp .pmt\n"
        " -o<FILE>   出力ファイルを FILE にする（１ファイルのみ）\n"
        " -i         ヘッダ情報のみ表示\n"
        " -ipr       RGB,Q0 出力で一緒に生成する情報ﾌｧｲﾙを.FALでなく .IPRにする\n"
        " -ti        .TIF 指定時、インテル(II)なTIFFで出力\n"
        " -tm        .TIF 指定時、モトローラ(MM)なTIFFで出力\n"
        " -a[M:N]    入力したPICのｱｽﾍﾟｸﾄ比を強制的に M:N とする\n"
        " -mm        コメントから MM ヘッダを取り除かないようにする\n"
        " -m<N>[:M]  ﾃﾞｨｻﾞで減色. -m3:8色(16色)  -m4:16色  -m8:256色\n"
        "            M:ﾃﾞｨｻﾞ･ﾊﾟﾀｰﾝを別のものに変更(0=8x8 他は4x4)\n"
        " -d[-]      入力ファイルの日付も複写. -d- で日付の複写を禁止\n"
        " -x[N]      X68Kなｱｽﾍﾟｸﾄ比のとき, 横幅を(N+1)/N 倍する. N:2～5 (省略 3)\n"
        " -98        PC9801 のVRAMに表示(手抜き:-) 同時に-x4を指定したことになる.\n"
        " -k         PC9801表示(-98)のとき、表示ごとにキー入力待ち\n"
        "            ESC:中止 CR:次 SPC,TAB:画面表裏切換 T,t:ﾃｷｽﾄ on/off\n"
        "\n"
        "picfileを入力してpicを .FMT で指定したフォーマットにして出力します\n"
        "ファイル名は複数指定できます(-f無指定時）\n"
        "デフォルトで .q0(q0出力) -d(日付複写) オプションが設定されています\n"
        "\n");
    // Checks the expected text itself, independently of the program: the conversion must have
    // produced this two-byte code for the character.
    EXPECT_NE(expected.find("\x81\x60"), std::string::npos);  // the wave dash of "2～5"
    TempDir dir;
    // In the last list x.pic does not exist in the empty directory, yet the status is 0 and only
    // the usage text appears, so the request for help wins before any picture is looked for.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}, {"-?"}, {"x.pic", "-?"}}) {
        ProgramResult run = runTovixBinary(args, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, expected);
    }
}

// --- File pass ----------------------------------------------------------------

struct Call {
    std::string input, output;
    bool header;
    int traceLevel;  // of the options the handler was given
    std::string hostPath;  // where the run found the picture
};
// One log for both doubles, in call order, so a test can see which handler ran and for which
// picture.
std::vector<Call> calls;
// Results handed out in call order, whichever double is called; the index wraps after eight.
int nextResults[8];
int callIndex = 0;

// Records the call and returns the scripted result without opening the picture, which is why the
// tests can use empty files.
int fakeConvert(const PictureFile& in, const char* out, const RunOptions& options) {
    calls.push_back({in.name, out, false, options.traceLevel, in.hostPath});
    return nextResults[callIndex++ % 8];
}
int fakeHeader(const PictureFile& picture, const RunOptions& options) {
    calls.push_back({picture.name, "", true, options.traceLevel, picture.hostPath});
    return nextResults[callIndex++ % 8];
}

// Each test works inside its own temporary directory, because the arguments are relative names.
// The log and the scripted results are globals, so they are reset here before each test.
class FilePass : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        callIndex = 0;
        for (int& r : nextResults) r = 0;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has left the directory by the time dir
    // goes away.
    void TearDown() override { ASSERT_EQ(chdir(oldDir.c_str()), 0); }
    // Runs both passes in this process with the doubles in place. It does not reset the log or the
    // index, so a test that calls it twice must do that in between.
    int run(std::vector<std::string> args) {
        Argv a(std::move(args));
        return runTovix(a.argc(), a.argv(), PictureHandlers{fakeConvert, fakeHeader});
    }
    TempDir dir;
    std::string oldDir;
};

TEST_F(FilePass, EachMatchGetsItsOutputName) {
    dir.write("a.pic", "");
    dir.write("b.PIC", "");
    // "a" is completed with .pic, and "B.pic" finds b.PIC although the letters differ in case. The
    // handlers see the names in capitals.
    EXPECT_EQ(run({".bmp", "a", "B.pic"}), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].input, "A.PIC");
    EXPECT_EQ(calls[0].output, "A.BMP");
    EXPECT_EQ(calls[1].input, "B.PIC");
    EXPECT_EQ(calls[1].output, "B.BMP");
}

TEST_F(FilePass, OutputNameEndsTheRunAfterTheFirstMatch) {
    dir.write("a.pic", "");
    dir.write("b.pic", "");
    nextResults[0] = 1;
    EXPECT_EQ(run({"-oout", "a.pic", "b.pic"}), 1);
    ASSERT_EQ(calls.size(), 1u);
    // A name without an extension gets that of the format, here the default Q0; the letters given
    // by the user are kept.
    EXPECT_EQ(calls[0].output, "out.Q0");

    calls.clear();
    callIndex = 0;
    // Without this the result 1 scripted for the first run would be returned again and hide the
    // reason for the status below.
    nextResults[0] = 0;
    // x.pic matches nothing: a.pic is converted, and the status says x.pic was not.
    EXPECT_EQ(run({"x.pic", "a.pic", "-oout.x"}), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].output, "out.x");
    calls.clear();
    callIndex = 0;
    EXPECT_EQ(run({"a.pic", "x.pic", "-oout.x"}), 0);  // the arguments after it are not looked at
    ASSERT_EQ(calls.size(), 1u);
}

// The header report is given the run's options: the trace applies to its reading.
TEST_F(FilePass, HeaderOnlyShowsEveryMatchAndIgnoresTheOutputName) {
    dir.write("a.pic", "");
    dir.write("b.pic", "");
    // The -z2 stands after a.pic but applies to it as well, since all options are gathered before
    // the first picture is handled.
    EXPECT_EQ(run({"-oout", "-i", "a.pic", "-z2", "b.pic"}), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].header);
    EXPECT_TRUE(calls[1].header);
    EXPECT_EQ(calls[0].traceLevel, 2);
    EXPECT_EQ(calls[1].traceLevel, 2);
}

// 0 only when every picture named was handled: a failure anywhere, a name or a
// pattern that matches nothing make it 1.
TEST_F(FilePass, ExitStatusSaysWhetherEveryPictureWasHandled) {
    dir.write("a.pic", "");
    dir.write("b.pic", "");
    struct Case {
        std::vector<std::string> args;
        // A row with fewer calls leaves the unused results at 0.
        int first, second;  // the results of the first and second call
        int status;
        std::size_t calls;
    };
    const Case cases[] = {
        {{"a.pic", "b.pic"}, 0, 0, 0, 2},
        {{"a.pic", "b.pic"}, 1, 0, 1, 2},      // the first failed, the last did not
        {{"a.pic", "b.pic"}, 0, 1, 1, 2},
        {{"nothing.pic"}, 0, 0, 1, 0},         // no match: no call
        {{"a.pic", "nothing.pic"}, 0, 0, 1, 1},
        {{"z*.pic", "a.pic"}, 0, 0, 1, 1},     // a pattern that matches nothing
        {{"-i", "a.pic", "b.pic"}, 1, 0, 1, 2},
        {{"-i", "nothing.pic"}, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        calls.clear();
        callIndex = 0;
        // Two results are enough because no row leads to more than two calls.
        nextResults[0] = c.first;
        nextResults[1] = c.second;
        EXPECT_EQ(run(c.args), c.status) << ::testing::PrintToString(c.args);
        EXPECT_EQ(calls.size(), c.calls);
    }
}

// A leading dot normally marks a format selector, and an unknown one ends the run, so "./" and
// "../" have to be told apart from names such as ".bmp".
TEST_F(FilePass, RelativePathsThatBeginWithADotArePictureNames) {
    ASSERT_EQ(mkdir(dir.file("pics").c_str(), 0755), 0);
    dir.write("pics/x.pic", "");
    dir.write("y.pic", "");
    // Going one level deeper is harmless to TearDown, which returns by the absolute path that
    // getcwd gave.
    ASSERT_EQ(chdir(dir.file("pics").c_str()), 0);
    EXPECT_EQ(run({"./x.pic", "../y"}), 0);
    ASSERT_EQ(calls.size(), 2u);
    // The directory part is kept but shown in DOS form, with a backslash, and the output name is
    // built from that same form.
    EXPECT_EQ(calls[0].input, ".\\X.PIC");
    EXPECT_EQ(calls[0].output, ".\\X.Q0");
    EXPECT_EQ(calls[1].input, "..\\Y.PIC");
}

}  // namespace
