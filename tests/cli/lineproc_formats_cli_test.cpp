// Widening, dither and the PMT, PMY and DJP formats from the command line, end to
// end on pictures made by the test encoder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "lineproc/dither.h"
#include "support/byte_fields.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

PicPicture directPicture(uint16_t typeWord, uint16_t depth, uint16_t width, uint16_t height, const std::string& comment = "") {
    PicPicture p;
    p.typeWord = typeWord;
    p.depth = depth;
    p.width = width;
    p.height = height;
    p.comment = comment;
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x) p.pixels.push_back(colourCode(p, x % 32, (y * 5) % 32, (x + y) % 32));
    return p;
}

PicPicture palettePicture(uint16_t width, uint16_t height) {
    PicPicture p;
    p.depth = 4;
    p.width = width;
    p.height = height;
    for (int i = 0; i < 16; ++i) p.palette.push_back({uint8_t(i), uint8_t(31 - i), uint8_t(i * 2), false});
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x) p.pixels.push_back((x + 3 * y) % 16);
    return p;
}

// -x widens a 512-pixel 13:9 picture to 683 pixels (-x4: 640) with its report line,
// and the widened picture has square pixels (100 dpi both ways).
TEST(LineprocCli, WideningOfX68000Pictures) {
    TempDir dir;
    dir.write("w.pic", encodePic(directPicture(0, 15, 512, 3)).bytes);
    const struct {
        const char* option;
        uint32_t width;
        const char* line;
    } cases[] = {
        {"-x", 683, "           ｱｽﾍﾟｸﾄ比がX68Kな画像なので横幅を 4/3 倍(横幅:512->683ﾄﾞｯﾄ)\n"},
        {"-x4", 640, "           ｱｽﾍﾟｸﾄ比がX68Kな画像なので横幅を 5/4 倍(横幅:512->640ﾄﾞｯﾄ)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ProgramResult run = runTovixBinary({".bmp", c.option, "w.pic"}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find(toCp932(c.line)), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(toCp932("BMP 解像度(横,縦)=(4000dpm,4000dpm)")), std::string::npos);
        std::string bitmap = dir.read("W.BMP");
        EXPECT_EQ(le32(bitmap, 18), c.width);
        EXPECT_EQ(le32(bitmap, 22), 3u);
        // The right edge repeats the last pixel: no black column.
        std::size_t stride = (c.width * 3 + 3) / 4 * 4;
        std::size_t top = 54 + 2 * stride;
        EXPECT_EQ(bitmap.substr(top + (c.width - 1) * 3, 3), bitmap.substr(top + (c.width - 2) * 3, 3));
    }
}

// Pixels twice as tall (machine 1, 640x400): every line twice, no widening line.
TEST(LineprocCli, TallPixelsRepeatLines) {
    TempDir dir;
    dir.write("t.pic", encodePic(directPicture(0x0001, 16, 640, 400)).bytes);
    ProgramResult run = runTovixBinary({".bmp", "-x", "t.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find(toCp932("横幅を")), std::string::npos);
    std::string bitmap = dir.read("T.BMP");
    EXPECT_EQ(le32(bitmap, 18), 640u);
    EXPECT_EQ(le32(bitmap, 22), 800u);
    std::size_t stride = 640 * 3;
    EXPECT_EQ(bitmap.substr(54, stride), bitmap.substr(54 + stride, stride));  // the last line, twice
}

// A 16-bit picture with -m4 to TIFF: a 16-colour TIFF carrying the 16-entry dither
// palette; -m3 to BMP: a 16-colour bitmap with the 8-colour palette.
TEST(LineprocCli, DitherGivesPaletteFiles) {
    TempDir dir;
    dir.write("d.pic", encodePic(directPicture(0, 16, 10, 4)).bytes);
    ProgramResult tif = runTovixBinary({".tif", "-m4", "d.pic"}, dir.path());
    EXPECT_EQ(tif.status, 0);
    EXPECT_NE(tif.output.find(toCp932("           4ﾋﾞｯﾄ色に減色(ディザ)\n")), std::string::npos);
    std::string tiff = dir.read("D.TIF");
    EXPECT_EQ(le16(tiff, 8), 15);  // entries: no NewSubfileType at depth 4, with ColorMap
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(le16(tiff, 256 + 2 * i), palette16[3 * i] * 257);       // red
        EXPECT_EQ(le16(tiff, 288 + 2 * i), palette16[3 * i + 1] * 257);   // green
        EXPECT_EQ(le16(tiff, 320 + 2 * i), palette16[3 * i + 2] * 257);   // blue
    }
    EXPECT_EQ(tiff.size(), 512u + 4 * 5);

    ProgramResult bmp = runTovixBinary({".bmp", "-m3:1", "d.pic"}, dir.path());
    EXPECT_EQ(bmp.status, 0);
    EXPECT_NE(bmp.output.find(toCp932("           3ﾋﾞｯﾄ色に減色(ディザ)\n")), std::string::npos);
    std::string bitmap = dir.read("D.BMP");
    EXPECT_EQ(le16(bitmap, 28), 4);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(bitmap[54 + 4 * i]), palette8[3 * i + 2]);
        EXPECT_EQ(static_cast<uint8_t>(bitmap[54 + 4 * i + 2]), palette8[3 * i]);
    }
    for (std::size_t at = 118; at < bitmap.size(); ++at) {
        uint8_t packed = static_cast<uint8_t>(bitmap[at]);
        EXPECT_LT(packed >> 4, 8);  // 8 colours only
    }
}

// PMT, PMY and DJP of one palette picture: the header fields, the comment with and
// without its /MM/ header, and the input's DOS date and time (zero with -d-).
TEST(FormatsCli, PmtPmyAndDjp) {
    TempDir dir;
    PicPicture picture = palettePicture(6, 2);
    picture.comment = "/MM/AUsomebody/XSS/:a comment";
    dir.write("p.pic", encodePic(picture).bytes);
    const std::time_t stamp = setFileLocalTime(dir.file("p.pic"), 1995, 7, 14, 13, 30, 10);
    const uint16_t dosDate = (1995 - 1980) * 512 + 7 * 32 + 14;
    const uint16_t dosTime = 13 * 2048 + 30 * 32 + 5;

    ASSERT_EQ(runTovixBinary({".pmt", "p.pic"}, dir.path()).status, 0);
    std::string pmt = dir.read("P.PMT");
    EXPECT_EQ(pmt.substr(0, 3), std::string("Pm\x04", 3));
    EXPECT_EQ(le16(pmt, 4), 6);
    EXPECT_EQ(le16(pmt, 6), 2);
    EXPECT_EQ(le16(pmt, 0x10), 1);  // XSS: 1:1
    EXPECT_EQ(le32(pmt, 0x14), 6u * 2 + 832);
    EXPECT_EQ(pmt.substr(0x18, 9), std::string("somebody\0", 9));
    EXPECT_EQ(le16(pmt, 0x2C), dosTime);
    EXPECT_EQ(le16(pmt, 0x2E), dosDate);
    EXPECT_EQ(pmt.substr(6 * 2 + 832), std::string("a comment\0", 10));
    struct stat info;
    ASSERT_EQ(stat(dir.file("P.PMT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, stamp);

    ASSERT_EQ(runTovixBinary({".pmy", "-mm", "-d-", "p.pic"}, dir.path()).status, 0);
    std::string pmy = dir.read("P.PMY");
    EXPECT_EQ(static_cast<uint8_t>(pmy[2]), 24);
    EXPECT_EQ(le32(pmy, 0x14), 6u * 2 * 3 + 64);
    EXPECT_EQ(pmy.substr(6 * 2 * 3 + 64), picture.comment + std::string(1, '\0'));
    EXPECT_EQ(le32(pmy, 0x2C), 0u);

    ASSERT_EQ(runTovixBinary({".djp", "p.pic"}, dir.path()).status, 0);
    std::string djp = dir.read("P.DJP");
    EXPECT_EQ(djp.substr(0, 6), "DJ505J");
    EXPECT_EQ(le16(djp, 10), 0);
    EXPECT_EQ(djp.size(), 780u + 12);
    std::vector<std::vector<PixelWord>> lines = expectedLines(picture);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(static_cast<uint8_t>(djp[780 + 6 + x]), indexOf(lines[1][x]));
}

}  // namespace
