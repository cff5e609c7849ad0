// The PC-9801 display from the command line: -98 reduces deeper pictures to 16
// colours (8 with -m3) and -k waits for keys piped to standard input.
#include <gtest/gtest.h>

#include <string>

#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The 64 pixels fill 16 x 4 exactly, so the size and the loop bound must change together. Depth 4
// stores palette indexes 0 to 15; any other depth stores 32 different component triples, more than
// 16 colours can hold. Pixel 33 is index 1 at depth 4 and colourCode(p, 1, 30, 7) otherwise.
PicPicture picture(uint16_t depth) {
    PicPicture p;
    p.depth = depth;
    p.width = 16;
    p.height = 4;
    for (int i = 0; i < 16; ++i) p.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i), false});
    for (int i = 0; i < 64; ++i) p.pixels.push_back(depth == 4 ? i % 16 : colourCode(p, i % 32, 31 - i % 32, 7));
    return p;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(DisplayCli, DeeperPicturesAreReducedForTheScreen) {
    TempDir dir;
    dir.write("a.pic", encodePic(picture(15)).bytes);
    dir.write("p.pic", encodePic(picture(4)).bytes);
    ProgramResult run = runTovixBinary({"-98", "a.pic"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("[PIC->   ] A.PIC -> A.\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(toCp932("           4ﾋﾞｯﾄ色に減色(ディザ)\n")), std::string::npos);
    ProgramResult eight = runTovixBinary({"-98", "-m3", "a.pic"}, dir.path());
    EXPECT_NE(eight.output.find(toCp932("           3ﾋﾞｯﾄ色に減色(ディザ)\n")), std::string::npos);
    ProgramResult palette = runTovixBinary({"-98", "p.pic"}, dir.path());
    EXPECT_EQ(palette.status, 0);
    // Only the word shared by both reduction messages is searched for, so a reduction to 4 or to 3
    // bits would fail here.
    EXPECT_EQ(palette.output.find(toCp932("減色")), std::string::npos);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.pic", "p.pic"}));  // no file written
}

TEST(DisplayCli, KeyLoopBetweenPictures) {
    TempDir dir;
    dir.write("a.pic", encodePic(picture(15)).bytes);
    dir.write("b.pic", encodePic(picture(4)).bytes);
    const struct {
        const char* what;
        std::string keys;
        int status;
        int pictures;
    } cases[] = {
        {"banks, text and other keys, then CR twice", " \tTtx\r\r", 0, 2},
        {"ESC stops the run", "\x1b", 1, 1},
        {"end of input acts as ESC", "", 1, 1},
        {"CR, then end of input", "\r", 1, 2},
    };
    // Each CR leaves one picture: two finish the run with status 0, while a single one reaches
    // b.pic, where the end of input gives status 1. Status 1 alone does not tell where the run
    // stopped; the count of headings does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunSettings settings;
        settings.input = c.keys;
        ProgramResult run = runTovixBinary({"-98", "-k", "a.pic", "b.pic"}, dir.path(), settings);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(countOf(run.output, "[PIC->   ]"), c.pictures) << run.output;
    }
}

}  // namespace
