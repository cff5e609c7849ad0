// tovix-encode as a user runs it, in a fresh directory each time: the names it gives,
// the pixels and metadata that tovix reads back from its files, its refusals (with
// nothing left behind), and its command line.
#include <gtest/gtest.h>

#include <png.h>

#include "encode_cli/encode_runner.h"
#include "readers/png_fixture.h"
#include "readers/raster_fixture.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

namespace {

// An uncompressed 24-bit BMP (readers/raster_fixture.h), top row first in `rgb`,
// stored bottom-up, with pixels per metre when given.
std::string bmp24(int width, int height, const std::vector<uint8_t>& rgb, int ppmX = 0, int ppmY = 0) {
    std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
            row[3 * x] = p[2];
            row[3 * x + 1] = p[1];
            row[3 * x + 2] = p[0];
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    std::vector<uint8_t> file = bmp(width, height, 24, {}, rows, 0, ppmX, ppmY);
    return std::string(file.begin(), file.end());
}

// A 16x8 picture of colours the X68000 holds at 15 bits: bands and a diagonal, of 20
// colours (8 bits a pixel by default) unless fewer are asked for.
std::vector<uint8_t> bands(int colours = 20) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            int c = (x / 2 + y * 2 + (x == y ? 7 : 0)) % colours;
            rgb.push_back(static_cast<uint8_t>(c * 8));
            rgb.push_back(static_cast<uint8_t>(248 - c * 16));
            rgb.push_back(static_cast<uint8_t>(c * 24 % 256 / 8 * 8));
        }
    }
    return rgb;
}

// The Q0 bytes tovix makes of a PIC file: its pixels as red, green and blue.
std::string decodeToQ0(const TempDir& dir, const std::string& pic) {
    ProgramResult run = runTovixBinary({".q0", "-oOUT.Q0", pic}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    return dir.read("OUT.Q0");
}

// What tovix -i says of a PIC file, the Shift-JIS bytes as they are.
std::string headerOf(const TempDir& dir, const std::string& pic) {
    ProgramResult run = runTovixBinary({"-i", pic}, dir.path());
    EXPECT_EQ(run.status, 0);
    return run.output;
}

std::string asBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(EncodeCli, WritesBesideTheInputInItsCase) {
    struct Case {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"x.bmp", "x.pic"}, {"X.BMP", "X.PIC"}, {"Mixed.Bmp", "Mixed.pic"}, {"noext", "noext.pic"},
        {"two.dots.bmp", "two.dots.pic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        dir.write(c.input, bmp24(16, 8, bands()));
        EncodeRun run = runEncodeBinary({c.input}, dir.path());
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(dir.list(), (std::vector<std::string>{c.input, c.output})) << "one new file, nothing else";
    }
}

TEST(EncodeCli, TheNewFileGivesTheInputsPixelsBack) {
    TempDir dir;
    std::vector<uint8_t> rgb = bands();
    dir.write("in.bmp", bmp24(16, 8, rgb));
    // Each depth of each machine that holds these colours.
    const std::vector<std::vector<std::string>> options = {
        {}, {"--depth", "8"}, {"--depth=15"}, {"--depth", "16"}, {"-m", "generic"}, {"--machine=generic", "-d", "12", "-q"},
        {"--machine", "generic", "--depth", "24"}, {"--machine", "generic", "--depth", "8"},
    };
    for (const std::vector<std::string>& option : options) {
        std::vector<std::string> args = option;
        args.insert(args.end(), {"--force", "-o", "out.pic", "in.bmp"});
        SCOPED_TRACE(::testing::PrintToString(args));
        EncodeRun run = runEncodeBinary(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string q0 = decodeToQ0(dir, "out.pic");
        if (option.size() > 3) continue;  // 12 bits, quantised: the low bits are gone
        EXPECT_EQ(q0, asBytes(rgb));
    }
}

TEST(EncodeCli, MetadataComesBackThroughPng) {
    TempDir dir;
    PngContents contents;
    contents.width = 16;
    contents.height = 8;
    contents.samples = bands();
    contents.physX = 2835;  // square pixels
    contents.physY = 2835;
    contents.offsets = true;
    contents.offsetX = 256;
    contents.offsetY = 16;
    contents.texts = {{"Comment", "\xE3\x82\xB3\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88", true},  // コメント
                  {"Author", "\xE8\xB6\x85\xE9\x9B\xBB\xE5\x8B\x95\xE3\x81\xAE\xE3\x82\xAB\xE3\x82\xBF", true}};
    dir.write("in.png", writePng(contents));
    EncodeRun run = runEncodeBinary({"in.png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string header = headerOf(dir, "in.pic");
    EXPECT_NE(header.find("Aspect=1:1 "), std::string::npos) << header;
    EXPECT_NE(header.find("(256,16)-(271,23)"), std::string::npos) << header;
    EXPECT_NE(header.find(toCp932("/MM/AU超電動のカタ/XY02560016/XSS/:コメント")), std::string::npos) << header;
    EXPECT_EQ(decodeToQ0(dir, "in.pic"), asBytes(bands()));

    // The PNG tovix makes of the new file carries all of it back, with no options.
    ASSERT_EQ(runTovixBinary({".png", "-oMID", "in.pic"}, dir.path()).status, 0);
    run = runEncodeBinary({"-o", "back.pic", "MID.PNG"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string back = headerOf(dir, "back.pic");
    for (const std::string& part :
         {std::string("Aspect=1:1 "), std::string("(256,16)-(271,23)"), toCp932("/MM/AU超電動のカタ/XY02560016/XSS/:コメント")})
        EXPECT_NE(back.find(part), std::string::npos) << back;
    EXPECT_EQ(decodeToQ0(dir, "back.pic"), asBytes(bands()));

    // The options win over the file's, and the generic machine keeps them in its header.
    run = runEncodeBinary({"--machine", "generic", "--aspect", "3:2", "--position", "7,9", "--comment", "plain",
                           "--author", "", "-o", "g.pic", "in.png"},
                          dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    header = headerOf(dir, "g.pic");
    EXPECT_NE(header.find("Aspect=3:2 "), std::string::npos) << header;
    EXPECT_NE(header.find("Type=0f  (7,9)-(22,16)"), std::string::npos) << header;
    EXPECT_NE(header.find(toCp932("ｺﾒﾝﾄ:plain\n")), std::string::npos) << header;
}

TEST(EncodeCli, TheAspectComesBackThroughBmp) {
    TempDir dir;
    // As tovix writes a 13:9 picture and a 1:1 one.
    dir.write("wide.bmp", bmp24(16, 8, bands(), 3600, 5200));
    dir.write("square.bmp", bmp24(16, 8, bands(), 2835, 2835));
    EncodeRun run = runEncodeBinary({"wide.bmp", "square.bmp"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string wide = headerOf(dir, "wide.pic");
    EXPECT_NE(wide.find("Aspect=13:9 "), std::string::npos) << wide;
    EXPECT_EQ(wide.find(toCp932("ｺﾒﾝﾄ")), std::string::npos) << "13:9 is the X68000's own: no keys";
    std::string square = headerOf(dir, "square.pic");
    EXPECT_NE(square.find("Aspect=1:1 "), std::string::npos) << square;
    EXPECT_NE(square.find("/MM/XSS/:"), std::string::npos) << square;
}

TEST(EncodeCli, RefusesAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;       // written as in.bmp
        const char* message;     // a part of the message
    };
    std::vector<uint8_t> fine = bands();
    fine[0] = 9;  // a red the X68000's 5 bits cannot hold
    std::string cut = bmp24(16, 8, bands());
    cut.resize(cut.size() - 10);
    const Case cases[] = {
        {"too many colours", {"--depth", "4", "in.bmp"}, bmp24(16, 8, bands()), "20 colours"},
        {"too many colours, quantised", {"--depth", "4", "-q", "in.bmp"}, bmp24(16, 8, bands()), "more than a 4-bit palette"},
        {"finer than the depth", {"in.bmp"}, bmp24(16, 8, fine), "at 0,0 is finer than 8 bits hold on x68k"},
        {"a depth x68k lacks", {"--depth", "24", "in.bmp"}, bmp24(16, 8, bands()), "x68k machine has no 24-bit"},
        {"an aspect x68k lacks", {"--aspect", "3:2", "in.bmp"}, bmp24(16, 8, bands()), "cannot tell the aspect 3:2"},
        {"not a picture", {"in.bmp"}, "this is no picture", "not a PNG, BMP or TIFF picture"},
        {"an empty file", {"in.bmp"}, "", "not a PNG, BMP or TIFF picture"},
        {"cut short", {"in.bmp"}, cut, "the BMP file ends before its pixels do"},
        {"no such file", {"missing.bmp"}, bmp24(16, 8, bands()), "missing.bmp: cannot read it"},
        {"output onto the input", {"-o", "in.bmp", "in.bmp"}, bmp24(16, 8, bands()), "is the input itself"},
        {"output onto the input by another name", {"-o", "./in.bmp", "in.bmp"}, bmp24(16, 8, bands()), "is the input itself"},
        {"a comment Shift-JIS lacks", {"--comment", "\xF0\x9F\x98\x80", "in.bmp"}, bmp24(16, 8, bands()),
         "the comment holds '?' (U+1F600), which Shift-JIS cannot hold"},
        {"an author too long", {"--author", "ABCDEFGHIJKLMNOPQRST", "in.bmp"}, bmp24(16, 8, bands()), "more than the 18"},
        {"an output that cannot be made", {"-o", "no/such/dir/x.pic", "in.bmp"}, bmp24(16, 8, bands()), "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.bmp", c.input);
        std::vector<std::string> before = dir.list();
        std::string inputBefore = dir.read("in.bmp");
        EncodeRun run = runEncodeBinary(c.args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(std::string("tovix-encode: ")), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(dir.list(), before);
        EXPECT_EQ(dir.read("in.bmp"), inputBefore);
    }
}

// Files whose header claims a picture their data cannot hold are refused as damaged
// before the pixels are had: in little memory, and at once.
TEST(EncodeCli, AClaimedSizeTheDataCannotHoldIsRefusedInLittleMemory) {
    PngContents small;
    small.width = small.height = 16;
    small.samples.assign(16 * 16 * 3, 9);
    std::vector<uint8_t> smallPng = writePng(small);
    std::string pixelsInHeader = bmp24(16, 8, bands());
    pixelsInHeader[10] = 2;
    struct Case {
        const char* what;
        const char* name;
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        {"a PNG claiming 16383 x 16383", "in.png", asBytes(withClaimedSize(smallPng, 16383, 16383)), "a damaged PNG file"},
        {"a TIFF claiming 16383 x 16383", "in.tif", asBytes(tiffClaiming(16383, 16383)), "a damaged TIFF file"},
        {"a BMP whose pixels start in its header", "in.bmp", pixelsInHeader, "a damaged BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(c.name, c.input);
        RunSettings settings;
        settings.timeLimitMs = 20000;
        EncodeRun run = runEncodeBinary({c.name}, dir.path(), settings);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        if (!kAddressSanitizer) {
            EXPECT_LT(run.peakRssKb, 64 * 1024);
        }
        EXPECT_EQ(dir.list(), std::vector<std::string>{c.name});
    }
}

// A damaged text chunk costs the comment it held: the picture is made, and the
// chunk is named.
TEST(EncodeCli, ADamagedTextChunkIsNamed) {
    PngContents contents;
    contents.width = 16;
    contents.height = 8;
    contents.samples = bands();
    contents.texts = {{"Comment", "lost", false}};
    TempDir dir;
    dir.write("in.png", asBytes(withWrongCrc(writePng(contents), "tEXt")));
    EncodeRun run = runEncodeBinary({"in.png"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "tovix-encode: in.png: a damaged tEXt chunk was left out\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.pic", "in.png"}));
}

TEST(EncodeCli, QuantisingDropsTheLowBits) {
    TempDir dir;
    std::vector<uint8_t> fine = bands();
    fine[0] = 9;
    dir.write("in.bmp", bmp24(16, 8, fine));
    EncodeRun run = runEncodeBinary({"--quantise", "--depth", "15", "in.bmp"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string q0 = decodeToQ0(dir, "in.pic");
    fine[0] = 8;
    EXPECT_EQ(q0, asBytes(fine));
}

TEST(EncodeCli, GoesOnAfterAFailure) {
    TempDir dir;
    dir.write("a.bmp", bmp24(16, 8, bands()));
    dir.write("b.bmp", "damaged");
    dir.write("c.bmp", bmp24(16, 8, bands()));
    EncodeRun run = runEncodeBinary({"a.bmp", "b.bmp", "c.bmp"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("b.bmp: not a PNG"), std::string::npos) << run.errors;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.bmp", "a.pic", "b.bmp", "c.bmp", "c.pic"}));
    EXPECT_EQ(dir.read("a.pic"), dir.read("c.pic"));
}

// A file of the output's name (often the PIC the input was made from) is never
// replaced without --force: that picture fails, saying so, and the others are
// written. With --force the old file stays as NAME.bak, which no output of tovix
// (whose backups replace the extension) or of tovix-encode has.
TEST(EncodeCli, AnExistingFileIsReplacedOnlyWithForce) {
    TempDir dir;
    dir.write("x.png", asBytes(writePng([] {
        PngContents c;
        c.width = 16;
        c.height = 8;
        c.samples = bands();
        return c;
    }())));
    dir.write("x.pic", "the original picture");
    dir.write("y.bmp", bmp24(16, 8, bands()));
    EncodeRun refused = runEncodeBinary({"x.png", "y.bmp"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "tovix-encode: x.png: x.pic exists already (--force replaces it, keeping the old one as "
                              "x.pic.bak)\n");
    EXPECT_EQ(dir.read("x.pic"), "the original picture");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x.pic", "x.png", "y.bmp", "y.pic"}));
    // -o names the output as given, under the same rule.
    const std::string y = dir.read("y.pic");
    EXPECT_EQ(runEncodeBinary({"-o", "y.pic", "x.png"}, dir.path()).status, 1);
    EXPECT_EQ(dir.read("y.pic"), y);

    EncodeRun forced = runEncodeBinary({"--force", "x.png"}, dir.path());
    EXPECT_EQ(forced.status, 0) << forced.errors;
    EXPECT_EQ(dir.read("x.pic.bak"), "the original picture");
    EXPECT_EQ(dir.read("x.pic").substr(0, 3), "PIC");
    const std::string first = dir.read("x.pic");
    // Again: the backup is the file just replaced.
    ASSERT_EQ(runEncodeBinary({"-f", "x.png"}, dir.path()).status, 0);
    EXPECT_EQ(dir.read("x.pic.bak"), first);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x.pic", "x.pic.bak", "x.png", "y.bmp", "y.pic"}));
    EXPECT_TRUE(dir.hiddenNames().empty());
}

// A palette picture of the test encoder: 4 or 8 bits on the X68000, bands of colours
// with intensity bits here and there.
std::string palettePicture(int depth, uint16_t width = 37) {
    PicPicture picture = pictureOfKind(PicKind{"x68k", 0x0000, static_cast<uint16_t>(depth), 8}, width, 21);
    int entries = 1 << depth;
    for (int i = 0; i < entries; ++i)
        picture.palette.push_back({static_cast<uint8_t>(i % 32), static_cast<uint8_t>(i * 7 % 32),
                                   static_cast<uint8_t>(31 - i % 32), i % 3 == 0});
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint32_t>((x / 4 + y / 3 + (x == y)) % entries));
    return asBytes(encodePic(picture).bytes);
}

TEST(EncodeCli, TheWayBackFromWhatTovixWrites) {
    // Each picture through each format tovix writes and back: the same pixels, depth
    // and aspect. tovix gives palette TIFFs a fixed 75 dpi, which says 1:1, and makes
    // a 16-colour TIFF of odd width one pixel wider, so those keep their depth only
    // and are even.
    struct Case {
        const char* what;
        std::string picture;
        const char* depth;
        std::vector<std::string> format;
        bool keepsAspect;
    };
    std::string sample = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    const Case cases[] = {
        {"15 bits through BMP", sample, "15", {".bmp"}, true},
        {"15 bits through PNG", sample, "15", {".png"}, true},
        {"8 bits through PNG", palettePicture(8), "8", {".png"}, true},
        {"4 bits through PNG, odd width", palettePicture(4), "4", {".png"}, true},
        {"15 bits through Intel TIFF", sample, "15", {".tif", "-ti"}, true},
        {"15 bits through Motorola TIFF", sample, "15", {".tif", "-tm"}, true},
        {"8 bits through BMP", palettePicture(8), "8", {".bmp"}, true},
        {"8 bits through TIFF", palettePicture(8), "8", {".tif"}, false},
        {"4 bits through BMP", palettePicture(4), "4", {".bmp"}, true},
        {"4 bits through TIFF", palettePicture(4, 38), "4", {".tif"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("orig.pic", c.picture);
        std::vector<std::string> convert = c.format;
        convert.insert(convert.end(), {"-oMID", "orig.pic"});
        ASSERT_EQ(runTovixBinary(convert, dir.path()).status, 0);
        std::string middle = c.format[0] == ".bmp" ? "MID.BMP" : c.format[0] == ".png" ? "MID.PNG" : "MID.TIF";
        EncodeRun run = runEncodeBinary({"--depth", c.depth, "-o", "back.pic", middle}, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(decodeToQ0(dir, "back.pic"), decodeToQ0(dir, "orig.pic"));
        std::string original = headerOf(dir, "orig.pic"), back = headerOf(dir, "back.pic");
        std::size_t at = original.find("Aspect="), backAt = back.find("Aspect=");
        ASSERT_NE(at, std::string::npos);
        ASSERT_NE(backAt, std::string::npos);
        std::size_t compared = c.keepsAspect ? 32 : 16;
        EXPECT_EQ(back.substr(backAt - 16, compared), original.substr(at - 16, compared)) << "depth and aspect";
    }
}

TEST(EncodeCli, TheCommandLine) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* output;   // a part of standard output
        const char* errors;   // a part of standard error
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "Usage: tovix-encode [OPTION]... INPUT...", ""},
        {"help, short", {"-h"}, 0, "--quantise", ""},
        {"version", {"--version"}, 0, "tovix-encode (Tovix) ", ""},
        {"no input", {}, 2, "", "tovix-encode: no input picture given\nTry 'tovix-encode --help'"},
        {"unknown option", {"--frobnicate", "x.bmp"}, 2, "", "unknown option '--frobnicate'"},
        {"unknown letter", {"-qz", "x.bmp"}, 2, "", "unknown option '-z'"},
        {"a value missing", {"x.bmp", "--depth"}, 2, "", "the option '--depth' needs a value"},
        {"a bad depth", {"--depth", "7", "x.bmp"}, 2, "", "the depth '7' is not 4, 8, 12, 15, 16 or 24"},
        {"a bad machine", {"--machine", "msx", "x.bmp"}, 2, "", "unknown machine 'msx'"},
        {"a bad aspect", {"--aspect", "0:1", "x.bmp"}, 2, "", "the aspect '0:1' is not M:N"},
        {"a bad position", {"--position", "1;2", "x.bmp"}, 2, "", "the position '1;2' is not X,Y"},
        {"-o with two inputs", {"-o", "x.pic", "a.bmp", "b.bmp"}, 2, "", "--output takes one input picture, not 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        EncodeRun run = runEncodeBinary(c.args, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
        if (c.status != 0) {
            EXPECT_EQ(run.output, "");
        }
        EXPECT_TRUE(dir.list().empty());
    }
}

// The locale's language and charset: English in ASCII for the C locale, which has
// no other, Japanese for ja locales in their charset; problems and the hint on
// standard error, the help on standard output.
TEST(EncodeCli, SpeaksInTheLocale) {
    const std::string japanese =
        "tovix-encode: \u6DF1\u3055 '7' \u306F 4, 8, 12, 15, 16, 24 \u306E\u3069\u308C\u3067\u3082\u306A\u3044\n"
        "\u8A73\u3057\u304F\u306F 'tovix-encode --help' \u3092\u898B\u3066\u304F\u3060\u3055\u3044\u3002\n";
    const std::string english =
        "tovix-encode: the depth '7' is not 4, 8, 12, 15, 16 or 24\n"
        "Try 'tovix-encode --help' for more information.\n";
    struct Case {
        const char* locale;
        std::string errors;
        std::string help;  // the start of --help
        std::string refused;  // the character Shift-JIS lacks, as the locale shows it
    };
    const Case cases[] = {
        {"C", english, "Usage: tovix-encode", "'?' (U+1F600)"},
        {"POSIX", english, "Usage: tovix-encode", "'?' (U+1F600)"},
        {"en_US.UTF-8", english, "Usage: tovix-encode", "'\xF0\x9F\x98\x80' (U+1F600)"},
        {"en_GB.ISO-8859-1", english, "Usage: tovix-encode", "'?' (U+1F600)"},
        {"ja_JP.UTF-8", japanese, "\u4F7F\u3044\u65B9: tovix-encode", "'\xF0\x9F\x98\x80' (U+1F600)"},
        {"ja_JP.SJIS", toCp932(japanese), toCp932("\u4F7F\u3044\u65B9: tovix-encode"), "'?' (U+1F600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        RunSettings settings;
        settings.env = {std::string("LC_ALL=") + c.locale};
        EncodeRun wrong = runEncodeBinary({"--depth", "7", "x.bmp"}, dir.path(), settings);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.errors, c.errors);
        EXPECT_EQ(wrong.output, "");

        EncodeRun help = runEncodeBinary({"--help"}, dir.path(), settings);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.output.rfind(c.help, 0), 0u) << help.output.substr(0, 40);
        EXPECT_EQ(help.errors, "");

        dir.write("in.bmp", bmp24(16, 8, bands()));
        EncodeRun refused = runEncodeBinary({"--comment", "\xF0\x9F\x98\x80", "in.bmp"}, dir.path(), settings);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.errors.find(c.refused), std::string::npos) << refused.errors;
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.bmp"}));
    }
}

// Names are Linux paths as given: a new sprite.pic is not the SPRITE.PIC beside it,
// and a '\\' is a byte of the name.
TEST(EncodeCli, NamesAreTheHostsOwn) {
    TempDir dir;
    dir.write("SPRITE.PIC", "an original");
    dir.write("sprite.bmp", bmp24(16, 8, bands()));
    dir.write("a\\b.bmp", bmp24(16, 8, bands()));
    EncodeRun run = runEncodeBinary({"sprite.bmp", "a\\b.bmp"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(dir.read("SPRITE.PIC"), "an original");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"SPRITE.PIC", "a\\b.bmp", "a\\b.pic", "sprite.bmp", "sprite.pic"}));
    // tovix, a DOS program, would take both spellings for one name.
    ASSERT_EQ(std::remove(dir.file("SPRITE.PIC").c_str()), 0);
    EXPECT_EQ(decodeToQ0(dir, "sprite.pic"), asBytes(bands()));
}

}  // namespace
