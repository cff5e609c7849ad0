// tovix-thumbnailer as file managers run it: the picture widened as the viewers show
// it, brought down to the size asked for on its long side, with the picture's own
// size in the thumbnail keys; a picture smaller than that size keeps its pixels
// exactly; a damaged file, a file that is no PIC and a URI that names no local file
// make no thumbnail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pic_encoder.h"
#include "support/png_file.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// An X68000 picture (13:9 pixels, widened by 4/3) of four flat quarters.
std::string quarters(uint16_t width, uint16_t height) {
    PicPicture picture;
    picture.depth = 15;
    picture.width = width;
    picture.height = height;
    const uint32_t colours[4] = {0x1F << 6, 0x1F << 11, 0x1F << 1, 0xFFFE};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.pixels.push_back(colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    return bytesOf(encodePic(picture));
}

ProgramResult thumbnail(const TempDir& dir, const std::vector<std::string>& args) {
    RunSettings settings;
    settings.binary = TOVIX_THUMBNAILER;
    return runTovixBinary(args, dir.path(), settings);
}

// The bytes of `tovix .q0 -x` of the picture: its rows as the viewers show them.
std::string widenedRows(const TempDir& dir, const std::string& name) {
    ProgramResult run = runTovixBinary({"-x", ".q0", "-oWIDE.Q0", name}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    return dir.read("WIDE.Q0");
}

TEST(Thumbnailer, APictureComesDownToTheSizeWithItsOwnSizeSaid) {
    TempDir dir;
    dir.write("Q.PIC", quarters(96, 40));  // widened: 128 x 40
    const std::string rows = widenedRows(dir, "Q.PIC");
    ASSERT_EQ(rows.size(), 128u * 40 * 3);
    ASSERT_EQ(thumbnail(dir, {"-s", "32", dir.file("Q.PIC"), dir.file("t.png")}).status, 0);
    PngFile png = readPngFile(dir.file("t.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 32u);
    EXPECT_EQ(png.height, 10u);
    EXPECT_EQ(png.texts["Thumb::Image::Width"].text, "128");
    EXPECT_EQ(png.texts["Thumb::Image::Height"].text, "40");
    // Each corner of the thumbnail is the colour of its quarter.
    auto pixel = [](const std::string& rgb, std::size_t width, std::size_t x, std::size_t y) {
        return rgb.substr((y * width + x) * 3, 3);
    };
    const std::string thumb(png.rgb.begin(), png.rgb.end());
    EXPECT_EQ(pixel(thumb, 32, 0, 0), pixel(rows, 128, 0, 0));
    EXPECT_EQ(pixel(thumb, 32, 31, 0), pixel(rows, 128, 127, 0));
    EXPECT_EQ(pixel(thumb, 32, 0, 9), pixel(rows, 128, 0, 39));
    EXPECT_EQ(pixel(thumb, 32, 31, 9), pixel(rows, 128, 127, 39));
}

TEST(Thumbnailer, ASmallPictureKeepsItsPixels) {
    TempDir dir;
    dir.write("my picture.pic", quarters(30, 17));
    const std::string rows = widenedRows(dir, "my picture.pic");
    // Named as file managers name it: a URI, its space escaped.
    ASSERT_EQ(thumbnail(dir, {"-s", "256", "file://" + dir.file("my%20picture.pic"), dir.file("t.png")}).status, 0);
    PngFile png = readPngFile(dir.file("t.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 40u);
    EXPECT_EQ(png.height, 17u);
    EXPECT_TRUE(std::string(png.rgb.begin(), png.rgb.end()) == rows);
}

TEST(Thumbnailer, NoThumbnailOfWhatIsNoPicture) {
    TempDir dir;
    const std::string whole = quarters(64, 64);
    dir.write("cut.pic", whole.substr(0, whole.size() / 3));
    dir.write("text.pic", "not a picture");
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a picture cut short", {"-s", "64", dir.file("cut.pic"), dir.file("t.png")}},
        {"no PIC", {"-s", "64", dir.file("text.pic"), dir.file("t.png")}},
        {"no such file", {"-s", "64", dir.file("none.pic"), dir.file("t.png")}},
        {"a URI of the web", {"-s", "64", "https://example.org/a.pic", dir.file("t.png")}},
        {"a URI of another host", {"-s", "64", "file://elsewhere" + dir.file("text.pic"), dir.file("t.png")}},
        {"no size", {"-s", "0", dir.file("text.pic"), dir.file("t.png")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramResult run = thumbnail(dir, c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors, "");
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"cut.pic", "text.pic"}));
    }
}

}  // namespace
