// The conversion from the command line, end to end: the built program run in a fresh
// directory on pictures made by the test encoder; exit status, standard output bytes
// and output files compared.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/byte_fields.h"
#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A 15-bit X68000 picture with a few flat areas and a gradient.
PicPicture x68kPicture(uint16_t width, uint16_t height, const std::string& comment = "") {
    PicPicture p;
    p.typeWord = 0;
    p.depth = 15;
    p.width = width;
    p.height = height;
    p.comment = comment;
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x)
            p.pixels.push_back(colourCode(p, (x * 31) / (width > 1 ? width - 1 : 1), y % 4 < 2 ? 31 : 3, (x + y) % 7));
    return p;
}

// A 4-bit machine-0 picture with a palette.
PicPicture paletteX68k(uint16_t width, uint16_t height) {
    PicPicture p;
    p.depth = 4;
    p.width = width;
    p.height = height;
    for (int i = 0; i < 16; ++i) p.palette.push_back({uint8_t(i * 2), uint8_t(31 - i), uint8_t(i), i % 2 == 1});
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x) p.pixels.push_back((x / 2 + y) % 16);
    return p;
}

void writePicture(const TempDir& dir, const std::string& name, const PicPicture& picture, const PicDamage& damage = {}) {
    dir.write(name, encodePic(picture, damage).bytes);
}

std::string rgbBytesOf(const PicPicture& picture) {
    std::string bytes;
    for (const auto& line : expectedLines(picture))
        for (PixelWord p : line) {
            bytes += static_cast<char>(redOf(p));
            bytes += static_cast<char>(greenOf(p));
            bytes += static_cast<char>(blueOf(p));
        }
    return bytes;
}

// The default conversion: Q0 data and its FAL info file, and the report block.
TEST(ConvertCli, DefaultIsQ0WithFalInfoFile) {
    TempDir dir;
    PicPicture picture = x68kPicture(8, 4, "/MM/AUme/XSN/:hello");
    writePicture(dir, "x.pic", picture);
    ProgramResult run = runTovixBinary({"x.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, toCp932("[PIC->Q0 ] X.PIC -> X.Q0\n"
                                  "           ｻｲｽﾞ   8*4    15ﾋﾞｯﾄ色  Aspect=13:9  Type=00  (0,0)-(7,3)\n"
                                  "           ｺﾒﾝﾄ:/MM/AUme/XSN/:hello\n"));
    EXPECT_EQ(dir.read("X.Q0"), rgbBytesOf(picture));
    EXPECT_EQ(dir.read("X.FAL"), "F_ALL(V1.00)\r\n8\t4\t0\t0\r\n1.00\t255\t255\t255\t0\r\n");
    EXPECT_TRUE(dir.hiddenNames().empty());
}

// RGB and Q0 are the same bytes; -ipr writes the IPR info file.
TEST(ConvertCli, RgbWithIprInfoFile) {
    TempDir dir;
    PicPicture picture = x68kPicture(5, 3);
    writePicture(dir, "x.pic", picture);
    ProgramResult run = runTovixBinary({".rgb", "-ipr", "x.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("X.RGB"), rgbBytesOf(picture));
    EXPECT_EQ(dir.read("X.IPR"), "  5  3  0  0\r\n");
    EXPECT_FALSE(dir.exists("X.FAL"));
}

// The depth each writer is told, read back from the files' headers, and the report
// line of each format.
TEST(ConvertCli, DepthAndResolutionPerFormat) {
    TempDir dir;
    PicPicture deep = x68kPicture(4, 2);
    deep.depth = 16;
    deep.pixels.assign(8, colourCode(deep, 31, 0, 31, true));
    writePicture(dir, "deep.pic", deep);
    writePicture(dir, "pal.pic", paletteX68k(4, 2));

    ProgramResult bmp = runTovixBinary({".bmp", "deep.pic"}, dir.path());
    EXPECT_EQ(bmp.status, 0);
    EXPECT_NE(bmp.output.find(toCp932("BMP 解像度(横,縦)=(3600dpm,5200dpm)\n")), std::string::npos);
    EXPECT_EQ(le16(dir.read("DEEP.BMP"), 28), 24);  // bits per pixel
    EXPECT_EQ(le32(dir.read("DEEP.BMP"), 38), 3600u);  // 13:9 gives 90 dpi across

    ProgramResult tif = runTovixBinary({".tif", "deep.pic", "pal.pic"}, dir.path());
    EXPECT_EQ(tif.status, 0);
    EXPECT_NE(tif.output.find(toCp932("TIFF解像度(横,縦)=(90dpi,130dpi)\n")), std::string::npos);
    EXPECT_NE(tif.output.find(toCp932("TIFF解像度(横,縦)=(100dpi,100dpi)\n")), std::string::npos);  // 4-bit: 1:1

    ProgramResult pmt = runTovixBinary({".pmt", "deep.pic"}, dir.path());
    EXPECT_EQ(pmt.status, 0);
    EXPECT_EQ(pmt.output.find(toCp932("解像度")), std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(dir.read("DEEP.PMT").at(2)), 16);  // not clamped

    ProgramResult djp = runTovixBinary({".djp", "pal.pic"}, dir.path());
    EXPECT_EQ(djp.status, 0);
    EXPECT_EQ(le16(dir.read("PAL.DJP"), 10), 0);  // palette kind
}

// -m8 to BMP: an 8-bit file with the fixed palette and the dither line; -m8 to Q0:
// the same bytes as without it and no dither line.
TEST(ConvertCli, DitherReachesPaletteWritersOnly) {
    TempDir dir;
    writePicture(dir, "x.pic", x68kPicture(6, 3));
    ProgramResult bmp = runTovixBinary({".bmp", "-m8", "x.pic"}, dir.path());
    EXPECT_EQ(bmp.status, 0);
    EXPECT_NE(bmp.output.find(toCp932("           8ﾋﾞｯﾄ色に減色(ディザ)\n")), std::string::npos);
    std::string bitmap = dir.read("X.BMP");
    EXPECT_EQ(le16(bitmap, 28), 8);
    EXPECT_EQ(le32(bitmap, 10), 1078u);
    // Entry 255 of the fixed palette: green 7, red 7, blue 3 -> 255, 255, 239.
    EXPECT_EQ(bitmap.substr(54 + 4 * 255, 4), std::string("\xEF\xFF\xFF\x00", 4));

    ProgramResult plain = runTovixBinary({"x.pic"}, dir.path());
    std::string undithered = dir.read("X.Q0");
    ProgramResult dithered = runTovixBinary({"-m8", "x.pic"}, dir.path());
    EXPECT_EQ(dithered.output.find(toCp932("減色")), std::string::npos);
    EXPECT_EQ(dir.read("X.Q0"), undithered);
}

// Type word 0x0021 gives two output lines per decoded line.
TEST(ConvertCli, TypeWord0021DoublesTheHeight) {
    TempDir dir;
    PicPicture pairs;
    pairs.typeWord = 0x0021;
    pairs.depth = 8;
    pairs.width = 3;
    pairs.height = 2;
    for (int i = 0; i < 6; ++i) pairs.pixels.push_back(pairCode(uint8_t(i), uint8_t(255 - i)));
    writePicture(dir, "p.pic", pairs);
    ProgramResult run = runTovixBinary({".bmp", "p.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    std::string bitmap = dir.read("P.BMP");
    EXPECT_EQ(le32(bitmap, 18), 3u);  // width
    EXPECT_EQ(le32(bitmap, 22), 4u);  // height: twice the lines
    EXPECT_EQ(le16(bitmap, 28), 8);
}

// -a3:2 shows in the size line and reaches PMT, but the TIFF resolution keeps the
// aspect the picture was opened with; an unknown machine's 0:0 warns before the
// conversion line.
TEST(ConvertCli, ForcedAspectAndUnknownMachine) {
    TempDir dir;
    PicPicture square = x68kPicture(4, 2);
    square.typeWord = 0x000F;
    square.aspectX = 1;
    square.aspectY = 1;
    writePicture(dir, "sq.pic", square);
    ProgramResult tif = runTovixBinary({".tif", "-a3:2", "sq.pic"}, dir.path());
    EXPECT_EQ(tif.status, 0);
    EXPECT_NE(tif.output.find("Aspect=3:2 "), std::string::npos);
    EXPECT_NE(tif.output.find(toCp932("TIFF解像度(横,縦)=(100dpi,100dpi)")), std::string::npos);
    ProgramResult pmt = runTovixBinary({".pmt", "-a3:2", "sq.pic"}, dir.path());
    std::string header = dir.read("SQ.PMT");
    EXPECT_EQ(le16(header, 0x10), 3);
    EXPECT_EQ(le16(header, 0x12), 2);

    PicPicture odd = x68kPicture(4, 2);
    odd.typeWord = 0x0005;
    writePicture(dir, "odd.pic", odd);
    ProgramResult run = runTovixBinary({".tif", "odd.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    std::string warning = toCp932("このプログラムのしらない、PIC-TYPEです\n");
    std::string aspect = toCp932("アスペクト比がおかしい\n");
    EXPECT_EQ(run.output.rfind(warning + aspect + "[PIC->TIF] ODD.PIC -> ODD.TIF\n", 0), 0u) << run.output;
}

// An existing target survives as .bak, and no temporary file stays behind.
TEST(ConvertCli, ExistingTargetIsKeptAsBak) {
    TempDir dir;
    writePicture(dir, "x.pic", x68kPicture(4, 2));
    dir.write("X.BMP", "old picture");
    dir.write("X.bak", "older backup");
    ProgramResult run = runTovixBinary({".bmp", "x.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("X.bak"), "old picture");
    EXPECT_EQ(dir.read("X.BMP").substr(0, 2), "BM");
    EXPECT_TRUE(dir.hiddenNames().empty());
}

// -d (the default) gives the output the input's date and time; -d- does not.
TEST(ConvertCli, DateCopy) {
    TempDir dir;
    writePicture(dir, "x.pic", x68kPicture(4, 2));
    const std::time_t stamp = setFileLocalTime(dir.file("x.pic"), 2001, 2, 3, 4, 5, 6);
    for (const char* format : {".bmp", ".tif", ".q0", ".pmt", ".djp"}) {
        SCOPED_TRACE(format);
        std::string ext = std::string(format + 1);
        for (char& c : ext) c = static_cast<char>(toupper(c));
        struct stat info;
        ASSERT_EQ(runTovixBinary({format, "x.pic"}, dir.path()).status, 0);
        ASSERT_EQ(stat(dir.file("X." + ext).c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, stamp);  // 6 seconds: even, so exact at DOS resolution
        ASSERT_EQ(runTovixBinary({format, "-d-", "x.pic"}, dir.path()).status, 0);
        ASSERT_EQ(stat(dir.file("X." + ext).c_str(), &info), 0);
        EXPECT_GT(info.st_mtime, stamp + 1000000);
    }
}

// A picture that fails fails the batch, wherever it stands; the others are converted.
TEST(ConvertCli, AFailedPictureFailsTheBatch) {
    TempDir dir;
    dir.write("a.pic", "not a picture");
    writePicture(dir, "b.pic", x68kPicture(4, 2));
    ProgramResult run = runTovixBinary({"a.pic", "b.pic"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(toCp932("ファイルの先頭(ID)が'PIC'でない\n")), std::string::npos);
    EXPECT_TRUE(dir.exists("B.Q0"));
    EXPECT_EQ(runTovixBinary({"b.pic", "a.pic"}, dir.path()).status, 1);
}

// A picture of which not one line can be decoded (wider than a line buffer may be)
// fails before any writer opens: the existing target and its backup stay as they
// were, whatever the format.
TEST(ConvertCli, UndecodablePictureLeavesTheTargetAlone) {
    TempDir dir;
    PicPicture wide = x68kPicture(20000, 1);
    writePicture(dir, "w.pic", wide);
    for (const char* format : {".bmp", ".tif", ".q0", ".pmt", ".pmy", ".djp"}) {
        SCOPED_TRACE(format);
        std::string ext = std::string(format + 1);
        for (char& c : ext) c = static_cast<char>(toupper(c));
        dir.write("W." + ext, "precious");
        dir.write("W.bak", "older");
        ProgramResult run = runTovixBinary({format, "w.pic"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(toCp932("変換に必要なメモリを確保できなかったよお\n")), std::string::npos);
        EXPECT_EQ(dir.read("W." + ext), "precious");
        EXPECT_EQ(dir.read("W.bak"), "older");
        EXPECT_TRUE(dir.hiddenNames().empty());
    }
}

// A full disk: a write that fails in the middle, and one where only the final flush
// fails, both end with the write error and status 1, the target untouched.
TEST(ConvertCli, ShortWriteLeavesTheTargetAlone) {
    TempDir dir;
    writePicture(dir, "x.pic", x68kPicture(100, 100));  // 30,000 bytes of Q0
    for (long limit : {10000L, 28000L}) {
        SCOPED_TRACE(limit);
        dir.write("X.Q0", "precious");
        RunSettings settings;
        settings.fileSizeLimit = limit;
        ProgramResult run = runTovixBinary({"x.pic"}, dir.path(), settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(toCp932("ファイル書き込みでエラー\n")), std::string::npos);
        EXPECT_EQ(dir.read("X.Q0"), "precious");
    }
}

// Ctrl-C in the middle of a long conversion: "Abort.", status 1, target untouched.
// The picture is a few bytes long but large: one colour whose run covers it all.
TEST(ConvertCli, InterruptLeavesTheTargetAlone) {
    // Noise, short by its last byte: the first read past the end is told as the
    // last line is decoded, with the output open under its temporary name. The
    // program is held in the write of that message (standard output has room for
    // what comes before it) when the interrupt comes.
    PicPicture noise;
    noise.depth = 24;
    noise.width = 96;
    noise.height = 64;
    for (uint32_t i = 0, seed = 11; i < 96u * 64u; ++i) noise.pixels.push_back((seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFFFF);
    std::vector<uint8_t> cut = encodePic(noise).bytes;
    cut.pop_back();
    long room = 0;
    {
        TempDir clean;
        clean.write("big.pic", cut);
        ProgramResult whole = runTovixBinary({".bmp", "big.pic"}, clean.path());
        ASSERT_EQ(whole.status, 0) << whole.output;
        const std::size_t at = whole.output.find(msg::readPastEnd.sjis);
        ASSERT_NE(at, std::string::npos) << whole.output;
        room = static_cast<long>(at);
    }
    TempDir dir;
    dir.write("big.pic", cut);
    dir.write("BIG.BMP", "precious");
    RunSettings settings;
    settings.outputRoom = room;
    settings.signalWithFile = ".BIG.BMP.";
    settings.timeLimitMs = 60000;
    ProgramResult run = runTovixBinary({".bmp", "big.pic"}, dir.path(), settings);
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.output.size(), 7u);
    EXPECT_EQ(run.output.substr(run.output.size() - 7), "Abort.\n");
    EXPECT_EQ(dir.read("BIG.BMP"), "precious");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"BIG.BMP", "big.pic"}));
}

// -i prints the name, size and comment lines of every picture and converts nothing.
TEST(ConvertCli, HeaderOnly) {
    TempDir dir;
    writePicture(dir, "a.pic", x68kPicture(512, 4, "/mfged5/01230456Picture"));
    writePicture(dir, "b.pic", paletteX68k(4, 2));
    ProgramResult run = runTovixBinary({"-i", "?.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    std::string a = toCp932("A.PIC\n"
                            "           ｻｲｽﾞ 512*4    15ﾋﾞｯﾄ色  Aspect=13:9  Type=00  (123,456)-(634,459)\n"
                            "           ｺﾒﾝﾄ:/mfged5/01230456Picture\n");
    std::string b = toCp932("B.PIC\n"
                            "           ｻｲｽﾞ   4*2     4ﾋﾞｯﾄ色  Aspect=1:1  Type=00  (0,0)-(3,1)\n");
    EXPECT_TRUE(run.output == a + b || run.output == b + a) << run.output;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.pic", "b.pic"}));
}

// Every fixture converts to Q0, BMP and TIFF or, damaged so, fails and leaves
// nothing behind; every real picture of the shared corpus converts.
TEST(ConvertCli, FixturesAndCorpusConvertToEveryMainFormat) {
    const std::pair<const char*, const char*> formats[] = {{".q0", "P.Q0"}, {".bmp", "P.BMP"}, {".tif", "P.TIF"}};
    for (const FixturePicture& fixture : fixturePictures()) {
        TempDir dir;
        dir.write("P.PIC", fixture.bytes);
        for (const auto& [format, output] : formats) {
            SCOPED_TRACE(fixture.name + " " + format);
            ProgramResult run = runTovixBinary({format, "P.PIC"}, dir.path());
            EXPECT_EQ(run.status, fixture.converts() ? 0 : 1) << run.output;
            EXPECT_EQ(dir.exists(output), fixture.converts());
        }
        if (!fixture.converts()) {
            EXPECT_EQ(dir.list(), std::vector<std::string>{"P.PIC"});
        }
    }

    TempDir dir;
    for (const std::string& path : corpusPicturesOrNote()) {
        const std::string name = std::filesystem::path(path).filename().string();
        dir.write(name, readFileBytes(path));
        for (const char* format : {".q0", ".bmp", ".tif"}) {
            SCOPED_TRACE(name + " " + format);
            ProgramResult run = runTovixBinary({format, name}, dir.path());
            EXPECT_EQ(run.status, 0) << run.output;
        }
    }
}

}  // namespace
