// tovix-encode as a user runs it, in a fresh directory each time: the names it gives,
// the pixels and metadata that tovix reads back from its files, its refusals (with
// nothing left behind), and its command line.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>

#include "encode_cli/encode_runner.h"
#include "encoder/colour_levels.h"
#include "encoder/decoded_picture.h"
#include "encoder/synthetic_pictures.h"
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

// A 16x8 RGBA PNG of those colours, every pixel of the alpha given.
PngContents rgbaPng(const std::vector<uint8_t>& rgb, uint8_t alpha) {
    PngContents contents;
    contents.width = 16;
    contents.height = 8;
    contents.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (std::size_t p = 0; p < rgb.size() / 3; ++p) {
        contents.samples.insert(contents.samples.end(), rgb.begin() + static_cast<std::ptrdiff_t>(3 * p),
                                rgb.begin() + static_cast<std::ptrdiff_t>(3 * p + 3));
        contents.samples.push_back(alpha);
    }
    return contents;
}

// A 16x8 PNG of 16 bits a component: each 8-bit value v as v * 257 + `finer`.
PngContents rgbPng16(const std::vector<uint8_t>& rgb, unsigned finer) {
    PngContents contents;
    contents.width = 16;
    contents.height = 8;
    contents.bitDepth = 16;
    for (uint8_t v : rgb) {
        unsigned wide = std::min(65535u, v * 257u + finer);
        contents.samples.insert(contents.samples.end(), {static_cast<uint8_t>(wide >> 8), static_cast<uint8_t>(wide)});
    }
    return contents;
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
    // PNG files, which the readers tell by their first bytes whatever their name.
    PngContents halfClear = rgbaPng(bands(), 255);
    halfClear.samples[4 * 20 + 3] = 128;
    PngContents blackBesideClear = rgbaPng(std::vector<uint8_t>(16 * 8 * 3, 0), 255);
    blackBesideClear.samples[4 * 5 + 3] = 0;
    PngContents deep = rgbPng16(bands(), 1);
    const Case cases[] = {
        {"too many colours, exact", {"--exact", "--depth", "4", "in.bmp"}, bmp24(16, 8, bands()),
         "20 colours, more than a 4-bit palette holds (16; without --exact a palette is chosen)"},
        {"finer than the depth, exact", {"--exact", "in.bmp"}, bmp24(16, 8, fine), "at 0,0 is finer than 8 bits hold on x68k"},
        {"16 bits a component, exact", {"-e", "in.bmp"}, asBytes(writePng(deep)), "colours of more than 8 bits a component"},
        {"partly transparent, exact", {"-e", "in.bmp"}, asBytes(writePng(halfClear)),
         "the pixel at 4,1 is partly transparent"},
        {"opaque black beside transparency at 15 bits, exact", {"-e", "-d", "15", "in.bmp"},
         asBytes(writePng(blackBesideClear)), "the colour #000000 at 0,0 would be the transparent colour 0 at 15 bits"},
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

// By default a colour the depth does not hold becomes the nearest it does, with a
// note; --quantise says the same.
TEST(EncodeCli, TheDefaultTakesTheNearestColourAndSaysSo) {
    for (const std::vector<std::string>& option : {std::vector<std::string>{}, std::vector<std::string>{"--quantise"}}) {
        SCOPED_TRACE(::testing::PrintToString(option));
        TempDir dir;
        std::vector<uint8_t> fine = bands();
        fine[0] = 13;  // nearer 16 than 8
        dir.write("in.bmp", bmp24(16, 8, fine));
        std::vector<std::string> args = option;
        args.insert(args.end(), {"--depth", "15", "in.bmp"});
        EncodeRun run = runEncodeBinary(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors,
                  "tovix-encode: in.bmp: colours finer than 15 bits hold on x68k became the nearest it shows (--exact "
                  "refuses them)\n");
        fine[0] = 16;
        EXPECT_EQ(decodeToQ0(dir, "in.pic"), asBytes(fine));
    }
}

// PSNR in dB of two pictures of red, green and blue bytes.
double psnrOf(const std::string& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < b.size(); ++i) sum += (double(uint8_t(a[i])) - b[i]) * (double(uint8_t(a[i])) - b[i]);
    return 10 * std::log10(255.0 * 255.0 * double(b.size()) / sum);
}

// A photo-like PNG of full 8-bit colours, and one of 16 bits a component, with no
// options: 15 bits, the nearest colours, a note, and a floor under the PSNR (the
// nearest level is at most 4 off in each component, where dropping the low bits
// makes it up to 7).
TEST(EncodeCli, AFullColourPngBecomesFifteenBitsNearItsColours) {
    const SyntheticPicture photo = photoLike(96, 64, 4);
    PngContents eight;
    eight.width = photo.width;
    eight.height = photo.height;
    eight.samples = photo.rgb;
    // 16 bits: each 8-bit value v as v * 257 plus up to 100 (below half a step of 8
    // bits, so that v is still the nearest 8-bit value).
    PngContents sixteen = eight;
    sixteen.bitDepth = 16;
    sixteen.samples.clear();
    for (std::size_t i = 0; i < photo.rgb.size(); ++i) {
        unsigned v = photo.rgb[i] * 257u + (photo.rgb[i] < 255 ? i % 101 : 0);
        sixteen.samples.insert(sixteen.samples.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    }
    for (const PngContents* contents : {&eight, &sixteen}) {
        SCOPED_TRACE(contents->bitDepth);
        TempDir dir;
        dir.write("photo.png", asBytes(writePng(*contents)));
        EncodeRun run = runEncodeBinary({"photo.png"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "tovix-encode: photo.png: colours finer than 15 bits hold on x68k became the nearest it "
                              "shows (--exact refuses them)\n");
        EXPECT_NE(headerOf(dir, "photo.pic").find(toCp932("15ﾋﾞｯﾄ色")), std::string::npos);
        EXPECT_GE(psnrOf(decodeToQ0(dir, "photo.pic"), photo.rgb), 40.5);
    }
}

// Sprites: a fully transparent pixel becomes palette index 0 and no opaque pixel
// takes it, whether the transparency is an alpha channel (RGBA, of 20 opaque colours:
// 8 bits) or a palette's tRNS entry (which becomes entry 0, the others after it in
// their order); a partly transparent one is laid over the background, saying so.
TEST(EncodeCli, TransparencyBecomesIndexZero) {
    TempDir dir;
    PngContents sprite = rgbaPng(bands(), 255);
    for (int x = 0; x < 16; ++x) sprite.samples[4 * x + 3] = 0;  // the top line clear
    sprite.samples[4 * 40 + 3] = 128;                            // one pixel half clear
    dir.write("sprite.png", asBytes(writePng(sprite)));
    EncodeRun run = runEncodeBinary({"--background=#0000F8", "sprite.png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "tovix-encode: sprite.png: partly transparent pixels (1) were laid over #0000F8\n"
                          "tovix-encode: sprite.png: colours finer than 8 bits hold on x68k became the nearest it shows "
                          "(--exact refuses them)\n");
    DecodedPicture back = decodePicFile(dir.file("sprite.pic"));
    ASSERT_EQ(back.result, PicResult::ok);
    EXPECT_EQ(back.depth, 8);
    const std::vector<uint8_t> rgb = bands();
    for (std::size_t p = 0; p < back.pixels.size(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(indexOf(back.pixels[p]) == 0, p < 16);
        if (p < 16) continue;
        // The colours as they were, but the half clear one: half of it and half of
        // the blue 248, made the nearest the palette holds.
        PicPaletteColour c{rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]};
        if (p == 40) {
            auto half = [](unsigned v, unsigned under) { return (v * 128 + under * 127 + 127) / 255.0; };
            c = nearestLevel(Levels::fivesIntensity, half(c.red, 0), half(c.green, 0), half(c.blue, 248));
        }
        EXPECT_EQ(redOf(back.pixels[p]), c.red);
        EXPECT_EQ(greenOf(back.pixels[p]), c.green);
        EXPECT_EQ(blueOf(back.pixels[p]), c.blue);
    }

    // A palette PNG of four entries, the third transparent.
    PngContents palette;
    palette.width = 4;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {8, 0, 0, 16, 0, 0, 24, 0, 0, 32, 0, 0};
    palette.paletteAlpha = {255, 255, 0};
    palette.samples = {0, 1, 2, 3, 2, 2, 1, 0};
    dir.write("palette.png", asBytes(writePng(palette)));
    run = runEncodeBinary({"palette.png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    back = decodePicFile(dir.file("palette.pic"));
    ASSERT_EQ(back.result, PicResult::ok);
    EXPECT_EQ(back.depth, 8) << "an 8-bit indexed PNG stays 8-bit";
    std::vector<int> indices, reds;
    for (PixelWord p : back.pixels) indices.push_back(indexOf(p));
    for (int i = 0; i < 4; ++i) reds.push_back(back.palette[static_cast<std::size_t>(i)].red);
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 0, 3, 0, 0, 2, 1}));
    EXPECT_EQ(reds, (std::vector<int>{24, 8, 16, 32}));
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
    // and aspect. The palette files and PNG (by its sBIT) say their depth; a 24-bit
    // BMP or TIFF does not say that its colours were of 15 bits, and the sample's
    // few colours would make 8, so those are given the depth. tovix gives palette
    // TIFFs a fixed 75 dpi, which says 1:1, and makes a 16-colour TIFF of odd width
    // one pixel wider, so those keep their depth only and are even.
    struct Case {
        const char* what;
        std::string picture;
        std::vector<std::string> options;
        std::vector<std::string> format;
        bool keepsAspect;
    };
    std::string sample = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    const std::vector<std::string> fifteen = {"--depth", "15"};
    const Case cases[] = {
        {"15 bits through BMP", sample, fifteen, {".bmp"}, true},
        {"15 bits through PNG", sample, {}, {".png"}, true},
        {"8 bits through PNG", palettePicture(8), {}, {".png"}, true},
        {"4 bits through PNG, odd width", palettePicture(4), {}, {".png"}, true},
        {"15 bits through Intel TIFF", sample, fifteen, {".tif", "-ti"}, true},
        {"15 bits through Motorola TIFF", sample, fifteen, {".tif", "-tm"}, true},
        {"8 bits through BMP", palettePicture(8), {}, {".bmp"}, true},
        {"8 bits through TIFF", palettePicture(8), {}, {".tif"}, false},
        {"4 bits through BMP", palettePicture(4), {}, {".bmp"}, true},
        {"4 bits through TIFF", palettePicture(4, 38), {}, {".tif"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("orig.pic", c.picture);
        std::vector<std::string> convert = c.format;
        convert.insert(convert.end(), {"-oMID", "orig.pic"});
        ASSERT_EQ(runTovixBinary(convert, dir.path()).status, 0);
        std::string middle = c.format[0] == ".bmp" ? "MID.BMP" : c.format[0] == ".png" ? "MID.PNG" : "MID.TIF";
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "back.pic", middle});
        EncodeRun run = runEncodeBinary(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "") << "nothing changed, nothing to say";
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
        {"no colours", {"--colours", "0", "x.bmp"}, 2, "", "the number of colours '0' is not from 1 to 256"},
        {"too many colours", {"-n", "257", "x.bmp"}, 2, "", "the number of colours '257' is not from 1 to 256"},
        {"colours past the palette", {"-n", "17", "-d", "4", "x.bmp"}, 2, "", "--colours 17 does not fit 4 bits a pixel"},
        {"colours without a palette", {"--colors=16", "-d", "15", "x.bmp"}, 2, "", "--colours 16 does not fit 15 bits"},
        {"a bad background", {"--background", "#12345", "x.bmp"}, 2, "", "the background '#12345' is not #RRGGBB"},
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
