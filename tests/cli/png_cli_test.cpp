// PNG output end to end with the built program: the selector, the names and the
// report; round trips of encoder pictures of every depth and machine kind, of our
// fixtures and of every corpus picture, read back by libpng, Pillow and ImageMagick
// and checked by pngcheck, with the pixels of the Q0 and BMP outputs of the same
// picture; the chunks the file carries; the faults every output survives; the
// memory a large picture takes; and a real browser drawing a converted file. A
// reader that is not installed skips its part with a note.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/other_programs.h"
#include "support/pattern_picture.h"
#include "support/pic_encoder.h"
#include "support/png_file.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

namespace {

// --- Other programs -------------------------------------------------------------

// pngcheck -v: what it says when it finds an error or a warning, or "" when it
// finds none.
std::string pngcheckComplaints(const std::string& path) {
    CommandResult run = runCommand("pngcheck -v " + shellQuoted(path));
    bool clean = run.status == 0 && run.out.find("No errors detected") != std::string::npos &&
                 run.out.find("ERROR") == std::string::npos && run.out.find("WARNING") == std::string::npos &&
                 run.out.find("warning") == std::string::npos;
    return clean ? "" : run.out;
}

// --- The program's other outputs of the same picture ------------------------------

std::string asString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// A BMP as the program writes it: the size, the pixels per metre, the index of
// every pixel (4 and 8 bits) and its colour, top line first.
struct Bmp {
    int width = 0, height = 0, depth = 0;
    uint32_t ppmX = 0, ppmY = 0;
    std::vector<uint8_t> indices;
    std::string rgb;
};

Bmp parseBmp(const std::string& file) {
    Bmp bmp;
    if (file.size() < 54) return bmp;
    bmp.width = static_cast<int>(le32(file, 18));
    bmp.height = static_cast<int>(le32(file, 22));
    bmp.depth = static_cast<uint8_t>(file[28]);
    bmp.ppmX = le32(file, 38);
    bmp.ppmY = le32(file, 42);
    const uint32_t dataOffset = le32(file, 10);
    const std::size_t rowBytes = bmp.depth == 24 ? bmp.width * 3u : bmp.depth == 8 ? bmp.width : (bmp.width + 1u) / 2;
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    for (int y = 0; y < bmp.height; ++y) {
        std::size_t row = dataOffset + static_cast<std::size_t>(bmp.height - 1 - y) * stride;
        for (int x = 0; x < bmp.width; ++x) {
            if (bmp.depth == 24) {
                std::size_t at = row + x * 3u;
                bmp.rgb += {file[at + 2], file[at + 1], file[at]};
                continue;
            }
            uint8_t byte = static_cast<uint8_t>(file[row + (bmp.depth == 8 ? x : x / 2)]);
            uint8_t index = bmp.depth == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
            bmp.indices.push_back(index);
            std::size_t entry = 54 + index * 4u;
            bmp.rgb += {file[entry + 2], file[entry + 1], file[entry]};
        }
    }
    return bmp;
}

// Runs the program in the directory (in the C locale, as runTovixBinary runs it
// unless told otherwise); its result.
ProgramResult tovix(const TempDir& dir, const std::vector<std::string>& args, const RunSettings& settings = {}) {
    return runTovixBinary(args, dir.path(), settings);
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// --- Encoder pictures -------------------------------------------------------------

using namespace pickind;

// The test pattern of the kind; machine 15 sits at (3, 5) with 13:9 pixels.
PicPicture makePicture(const PicKind& kind, uint16_t width, uint16_t height) {
    PicPicture picture = patternPicture(kind, width, height);
    if ((kind.typeWord & 0xF) == 15) {
        picture.posX = 3;
        picture.posY = 5;
        picture.aspectX = 13;
        picture.aspectY = 9;
    }
    return picture;
}

// --- Round trips ------------------------------------------------------------------

// The bits sBIT must give for an RGB output of the kind that is not widened.
std::vector<int> significantBitsOf(const PicKind& kind) {
    const unsigned machine = kind.typeWord & 0xF;
    switch (kind.depth) {
        case 12: return {4, 4, 4};
        case 15: return {5, 5, 5};
        case 16:
            if (machine == 1) return {5, 6, 5};
            if (machine == 3) return {5, 5, 5};
            return {6, 6, 6};
        default: return {};
    }
}

// Converts P.PIC in the directory to PNG, Q0 and BMP with the options and checks
// the PNG against the other two (and its position against the one given) and
// against every reader at hand.
void expectRoundTrip(const TempDir& dir, const std::string& options, const std::vector<int>& expectedBits,
                     const int* expectedPosition = nullptr) {
    std::vector<std::string> args = splitWords(options);
    auto converted = [&](const char* selector, const char* output) {
        std::vector<std::string> run{selector};
        run.insert(run.end(), args.begin(), args.end());
        run.push_back("-o" + std::string(output));
        run.push_back("P.PIC");
        ProgramResult result = tovix(dir, run);
        EXPECT_EQ(result.status, 0) << selector << " " << options << "\n" << result.output;
        return dir.read(output);
    };
    converted(".png", "P.PNG");
    const std::string q0 = converted(".q0", "P.Q0");
    const Bmp bmp = parseBmp(converted(".bmp", "P.BMP"));
    const bool dithered = options.find("-m") != std::string::npos;

    const PngFile png = readPngFile(dir.file("P.PNG"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.error, "");  // no warning either
    EXPECT_EQ(static_cast<int>(png.width), bmp.width);
    EXPECT_EQ(static_cast<int>(png.height), bmp.height);
    // The form: the BMP's colour table is the palette or the grey ramp.
    if (bmp.depth == 24) {
        EXPECT_EQ(png.colourType, 2);
        EXPECT_EQ(png.bitDepth, 8);
    } else {
        EXPECT_EQ(png.bitDepth, bmp.depth);
        EXPECT_EQ(png.samples, bmp.indices);
    }
    EXPECT_TRUE(asString(png.rgb) == bmp.rgb) << "BMP";
    // Q0 holds the colours as decoded: those of a dithered picture are the ones
    // before the reduction, and widening averages the colours of palette pixels
    // where the palette forms keep the index of the first.
    if (!dithered && (bmp.depth == 24 || options.find("-x") == std::string::npos)) {
        EXPECT_TRUE(asString(png.rgb) == q0) << "Q0";
    }

    EXPECT_TRUE(png.hasPhysical);
    EXPECT_EQ(png.pixelsPerUnitX, bmp.ppmX);
    EXPECT_EQ(png.pixelsPerUnitY, bmp.ppmY);
    EXPECT_EQ(png.physicalUnit, 1);
    // The position is the one the FAL file beside the Q0 output states.
    int falWidth = 0, falHeight = 0, posX = 0, posY = 0;
    ASSERT_EQ(std::sscanf(dir.read("P.FAL").c_str(), "F_ALL(V1.00)\r\n%d\t%d\t%d\t%d", &falWidth, &falHeight, &posX,
                          &posY),
              4);
    EXPECT_EQ(png.hasOffset, posX != 0 || posY != 0);
    if (png.hasOffset) {
        EXPECT_EQ(png.offsetX, posX);
        EXPECT_EQ(png.offsetY, posY);
        EXPECT_EQ(png.offsetUnit, 0);
    }
    if (expectedPosition != nullptr) {
        EXPECT_EQ(posX, expectedPosition[0]);
        EXPECT_EQ(posY, expectedPosition[1]);
    }
    std::vector<int> bits;
    if (png.hasSignificantBits) bits = {png.significantBits[0], png.significantBits[1], png.significantBits[2]};
    EXPECT_EQ(bits, expectedBits);

    if (!pillowPython().empty()) {
        const ReadBack seen = readWithPillow(dir.file("P.PNG"));
        EXPECT_EQ(seen.width, static_cast<int>(png.width));
        EXPECT_EQ(seen.height, static_cast<int>(png.height));
        EXPECT_TRUE(seen.rgb == asString(png.rgb)) << "Pillow";
    }
    if (!imageMagick().empty()) {
        const ReadBack seen = readWithImageMagick(dir.file("P.PNG"));
        EXPECT_EQ(seen.width, static_cast<int>(png.width));
        EXPECT_EQ(seen.height, static_cast<int>(png.height));
        EXPECT_TRUE(seen.rgb == asString(png.rgb)) << "ImageMagick";
    }
    if (onPath("pngcheck")) {
        EXPECT_EQ(pngcheckComplaints(dir.file("P.PNG")), "");
    }
}

void noteMissingReaders() {
    if (pillowPython().empty()) std::printf("note: Pillow is not installed, its part is skipped\n");
    if (imageMagick().empty()) std::printf("note: ImageMagick is not installed, its part is skipped\n");
    if (!onPath("pngcheck")) std::printf("note: pngcheck is not installed, its part is skipped\n");
}

struct RoundTripCase {
    const PicKind* kind;
    uint16_t width, height;
    const char* options;
};

// Every depth and machine kind, odd widths and width 1, type word 0x0021, palette
// pictures without a palette, widening and line repeat (machine 1 at 640 x 200),
// each dither and a forced aspect; and rows in many strips of odd sizes (a strip is
// 128 KB of rows, a busy picture's 64 KB), deflated by several threads.
const RoundTripCase kRoundTrips[] = {
    {&x68k4, 13, 7, ""},     {&x68k4, 1, 5, ""},      {&x68k8, 13, 7, ""},     {&x68k8, 13, 7, "-x"},
    {&x68k12, 13, 7, ""},    {&x68k15, 13, 7, ""},    {&x68k15, 1, 5, ""},     {&x68k15, 64, 33, "-x"},
    {&x68k15, 64, 33, "-a"}, {&x68k15, 64, 33, "-a -x"}, {&x68k16, 13, 7, ""}, {&x68k24, 13, 7, ""},
    {&x68k24, 1, 1, ""},     {&x68k24, 64, 33, "-x2"}, {&m1_8, 13, 7, ""},     {&m1_16, 13, 7, ""},
    {&m1_16, 640, 200, "-x"},    {&m1_pairs, 13, 7, ""},   {&m1_pairs, 1, 3, ""},    {&m2_4, 13, 7, ""},
    {&m2_4, 1, 4, ""},       {&m2_16, 13, 7, ""},     {&m3_12, 13, 7, ""},     {&m3_15, 13, 7, ""},
    {&m3_16, 13, 7, ""},     {&m3_24, 13, 7, ""},     {&m15_4, 13, 7, ""},     {&m15_8, 13, 7, ""},
    {&m15_8, 13, 7, "-x"},   {&m15_15, 13, 7, ""},    {&m15_16, 13, 7, ""},    {&m15_24, 13, 7, "-x"},
    {&m7_16, 13, 7, ""},     {&x68k24, 64, 33, "-m3"}, {&x68k24, 64, 33, "-m4"}, {&x68k24, 64, 33, "-m8"},
    {&x68k15, 64, 33, "-m8:2"}, {&x68k15, 63, 33, "-x -m4"}, {&x68k8, 13, 7, "-m4"}, {&m1_8, 13, 7, "-m3"},
    {&x68k24, 301, 457, ""}, {&x68k15, 517, 259, "-x"}, {&x68k8, 701, 389, ""}, {&x68k4, 999, 301, ""},
};

TEST(PngOutput, EncoderPicturesRoundTrip) {
    noteMissingReaders();
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(std::string(c.kind->name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                     c.options);
        TempDir dir;
        PicPicture picture = makePicture(*c.kind, c.width, c.height);
        dir.write("P.PIC", encodePic(picture).bytes);
        std::vector<int> bits = significantBitsOf(*c.kind);
        // Widening puts averages between the pixels, which have all eight bits;
        // dither gives a palette form. Only X68000 pictures of more than 4 bits and
        // machine 15's 13:9 ones widen here, and only without -a.
        const bool widens = std::string(c.options).find("-x") != std::string::npos &&
                            std::string(c.options).find("-a") == std::string::npos &&
                            ((c.kind->typeWord == 0x0000 && c.kind->depth > 4) || c.kind->typeWord == 0x000F);
        if (widens || std::string(c.options).find("-m") != std::string::npos) bits.clear();
        const int position[2] = {picture.posX, picture.posY};
        expectRoundTrip(dir, c.options, bits, position);
    }
}

// Every fixture that converts, and every picture of the corpus.
TEST(PngOutput, FixtureAndCorpusPicturesRoundTrip) {
    noteMissingReaders();
    for (const FixturePicture& fixture : fixturePictures()) {
        if (!fixture.converts()) continue;
        SCOPED_TRACE(fixture.name);
        TempDir dir;
        dir.write("P.PIC", fixture.bytes);
        expectRoundTrip(dir, "", significantBitsOf(PicKind{"", fixture.picture.typeWord, fixture.picture.depth, 8}));
    }
    for (const std::string& path : corpusPicturesOrNote()) {
        SCOPED_TRACE(path);
        TempDir dir;
        dir.write("P.PIC", readFileBytes(path));
        // The depth as -i states it, after the size on the line with the "*".
        ProgramResult header = tovix(dir, {"-i", "P.PIC"});
        ASSERT_EQ(header.status, 0);
        std::size_t star = header.output.find('*');
        ASSERT_NE(star, std::string::npos) << header.output;
        int height = 0, depth = 0;
        ASSERT_EQ(std::sscanf(header.output.c_str() + star + 1, "%d %d", &height, &depth), 2) << header.output;
        // The corpus's deeper pictures are X68000 ones of 12 and 15 bits.
        std::vector<int> bits;
        if (depth == 12) bits = {4, 4, 4};
        if (depth == 15) bits = {5, 5, 5};
        expectRoundTrip(dir, "", bits);
    }
}

// --- Selector, names and report -----------------------------------------------------

std::string picture15(uint16_t width, uint16_t height, const std::string& comment = "") {
    PicPicture picture = makePicture(x68k15, width, height);
    picture.comment = comment;
    return asString(encodePic(picture).bytes);
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The report of a PNG conversion is that of the BMP one with PNG in place of BMP:
// the conversion line, the resolution line of the pixels per metre, widening and
// dither alike. The selector takes any case; -o gets the extension.
TEST(PngOutput, ReportAndNamesAreThoseOfBmp) {
    const std::string picture = picture15(20, 10, "a comment");
    for (const char* options : {"", "-x", "-m4", "-a4:3", "-x -m8"}) {
        SCOPED_TRACE(options);
        TempDir dir;
        dir.write("P.PIC", picture);
        std::vector<std::string> bmpArgs{".bmp"}, pngArgs{".PNG"};
        for (const std::string& word : splitWords(options)) {
            bmpArgs.push_back(word);
            pngArgs.push_back(word);
        }
        bmpArgs.push_back("P.PIC");
        pngArgs.push_back("P.PIC");
        ProgramResult bmp = tovix(dir, bmpArgs);
        ProgramResult png = tovix(dir, pngArgs);
        EXPECT_EQ(png.status, 0);
        EXPECT_EQ(png.output, replacedAll(bmp.output, "BMP", "PNG"));
        EXPECT_NE(png.output.find("[PIC->PNG] P.PIC -> P.PNG\n"), std::string::npos) << png.output;
        // 13:9 pixels, or square ones once widened.
        const bool widened = std::string(options).find("-x") != std::string::npos;
        EXPECT_NE(png.output.find(formatted(msg::pngResolution, widened ? 4000L : 3600L, widened ? 4000L : 5200L)),
                  std::string::npos)
            << png.output;
        EXPECT_TRUE(readPngFile(dir.file("P.PNG")).ok);
    }
    TempDir dir;
    dir.write("P.PIC", picture);
    EXPECT_EQ(tovix(dir, {".png", "-oOUT", "P.PIC"}).status, 0);
    EXPECT_TRUE(readPngFile(dir.file("OUT.PNG")).ok);
    EXPECT_EQ(tovix(dir, {".png", "-oOTHER.IMG", "P.PIC"}).status, 0);
    EXPECT_TRUE(readPngFile(dir.file("OTHER.IMG")).ok);
}

// The help lists .png in every language; the usage of the C locale is the DOS
// program's, exactly as it was, and does not.
TEST(PngOutput, TheHelpListsPngAndTheDosUsageDoesNot) {
    TempDir dir;
    ProgramResult help = tovix(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, msg::help.sjis);
    EXPECT_NE(help.output.find(".tif .bmp .png .rgb"), std::string::npos) << help.output;
    RunSettings english;
    english.env.push_back("LC_ALL=en_US.UTF-8");
    ProgramResult englishHelp = runTovixBinary({"--help"}, dir.path(), english);
    EXPECT_NE(englishHelp.output.find(".tif .bmp .png .rgb"), std::string::npos) << englishHelp.output;
    ProgramResult usage = tovix(dir, {"-"});
    EXPECT_EQ(usage.output, msg::usage.sjis);
    EXPECT_EQ(usage.output.find(".png"), std::string::npos);
}

// --- The chunks -----------------------------------------------------------------------

// A Shift-JIS comment with double-byte characters (one whose second byte is 0x5C)
// and half-width katakana, and an author, come out as UTF-8 in iTXt: the comment
// proper without -mm, the whole comment with it. /MM/ XY and /mfged5/ give oFFs.
TEST(PngOutput, CommentAuthorAndPositionComeFromTheComment) {
    const std::string text = "夕焼けの空、ソフトｶﾗｰ ﾃﾞｨｽﾌﾟﾚｲ 256色～";
    const std::string author = "ｶﾀ山田";
    const std::string mm = mmComment({"AU" + toCp932(author), "XY00120034", "XSS"}, toCp932(text));
    struct Case {
        const char* what;
        std::string comment;
        const char* options;
        std::string expectedComment;  // UTF-8, "" for no Comment chunk
        std::string expectedAuthor;
        int32_t x, y;
    };
    const Case cases[] = {
        {"/MM/ comment", mm, "", text, author, 12, 34},
        {"/MM/ comment with -mm", mm, "-mm", "/MM/AU" + author + "/XY00120034/XSS/:" + text, author, 12, 34},
        {"/mfged5/ comment", mfgedComment(7, 8, toCp932(text)), "", text, "", 7, 8},
        {"plain comment", toCp932(text), "", text, "", 0, 0},
        {"no comment", "", "", "", "", 0, 0},
        {"only an /MM/ header", mmComment({"AU" + toCp932(author)}, ""), "", "", author, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("P.PIC", picture15(9, 4, c.comment));
        std::vector<std::string> args{".png"};
        for (const std::string& word : splitWords(c.options)) args.push_back(word);
        args.push_back("P.PIC");
        ASSERT_EQ(tovix(dir, args).status, 0);
        const PngFile png = readPngFile(dir.file("P.PNG"));
        ASSERT_TRUE(png.ok) << png.error;
        if (c.expectedComment.empty()) {
            EXPECT_EQ(png.texts.count("Comment"), 0u);
        } else {
            ASSERT_EQ(png.texts.count("Comment"), 1u);
            EXPECT_EQ(png.texts.at("Comment").text, c.expectedComment);
            EXPECT_TRUE(png.texts.at("Comment").international);
        }
        if (c.expectedAuthor.empty()) {
            EXPECT_EQ(png.texts.count("Author"), 0u);
        } else {
            ASSERT_EQ(png.texts.count("Author"), 1u);
            EXPECT_EQ(png.texts.at("Author").text, c.expectedAuthor);
        }
        ASSERT_EQ(png.texts.count("Software"), 1u);
        EXPECT_EQ(png.texts.at("Software").text.rfind("Tovix ", 0), 0u);
        EXPECT_EQ(png.hasOffset, c.x != 0 || c.y != 0);
        EXPECT_EQ(png.offsetX, c.x);
        EXPECT_EQ(png.offsetY, c.y);
        if (onPath("pngcheck")) {
            EXPECT_EQ(pngcheckComplaints(dir.file("P.PNG")), "");
        }
    }
}

// tIME is the input's modification time in UTC when the date is copied (the default
// and -d), whatever the time zone; -d- leaves it out.
TEST(PngOutput, TimeIsTheInputsDateUnlessDatesAreNotCopied) {
    struct Case {
        const char* options;
        bool written;
    };
    for (const Case& c : {Case{"", true}, Case{"-d", true}, Case{"-d-", false}}) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        dir.write("P.PIC", picture15(9, 4));
        // 2001-02-03 04:05:06 UTC: 13:05:06 in Tokyo, where the program runs.
        struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("P.PIC").c_str(), times, 0), 0);
        std::vector<std::string> args{".png"};
        if (*c.options != '\0') args.push_back(c.options);
        args.push_back("P.PIC");
        RunSettings settings;
        settings.env.push_back("TZ=JST-9");
        ASSERT_EQ(tovix(dir, args, settings).status, 0);
        const PngFile png = readPngFile(dir.file("P.PNG"));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.hasTime, c.written);
        if (!c.written) continue;
        EXPECT_EQ(png.year, 2001);
        EXPECT_EQ(png.month, 2);
        EXPECT_EQ(png.day, 3);
        EXPECT_EQ(png.hour, 4);
        EXPECT_EQ(png.minute, 5);
        EXPECT_EQ(png.second, 6);
        struct stat info {};
        ASSERT_EQ(::stat(dir.file("P.PNG").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, 981173106);
    }
}

// --- Faults and the backup ----------------------------------------------------------------

// Noise of 24 bits that deflate cannot shrink, so that a file-size limit is met.
std::string noisePicture(uint16_t width, uint16_t height) {
    PicPicture picture = pictureOfKind(x68k24, width, height);
    uint32_t seed = 7;
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        picture.pixels.push_back(seed >> 8 & 0xFFFFFF);
    }
    return asString(encodePic(picture).bytes);
}

// A full disk and Ctrl-C in mid-picture: status 1 with the write error or the
// interrupt message, and the directory exactly as it was, the old target and its
// backup unchanged and no temporary file left.
TEST(PngOutput, FaultsLeaveTheDirectoryAsItWas) {
    struct Case {
        const char* what;
        bool interrupt;
    };
    const std::string noise = noisePicture(200, 150);
    // Short by its last byte, the picture's first read past the end is told as its
    // last line is decoded, with the output still under its temporary name: the
    // program is held in the write of that message when Ctrl-C comes.
    const std::string cut = noise.substr(0, noise.size() - 1);
    long room = 0;
    {
        TempDir clean;
        clean.write("P.PIC", cut);
        ProgramResult whole = tovix(clean, {".png", "P.PIC"});
        ASSERT_EQ(whole.status, 0) << whole.output;
        const std::size_t at = whole.output.find(msg::readPastEnd.sjis);
        ASSERT_NE(at, std::string::npos) << whole.output;
        room = static_cast<long>(at);
    }
    for (const Case& c : {Case{"full disk", false}, Case{"Ctrl-C", true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("P.PIC", c.interrupt ? cut : noise);
        dir.write("P.PNG", "old target");
        dir.write("P.bak", "old backup");
        const std::vector<std::string> before = dir.list();
        RunSettings settings;
        settings.timeLimitMs = 60000;
        if (c.interrupt) {
            settings.outputRoom = room;
            settings.signalWithFile = ".P.PNG.";
        } else {
            settings.fileSizeLimit = 20000;
        }
        ProgramResult run = tovix(dir, {".png", "P.PIC"}, settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.timedOut);
        const std::string message = c.interrupt ? msg::aborted.sjis : msg::writeError.sjis;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_EQ(dir.list(), before);
        EXPECT_EQ(dir.read("P.PNG"), "old target");
        EXPECT_EQ(dir.read("P.bak"), "old backup");
        EXPECT_TRUE(dir.hiddenNames().empty());
    }
}

// A conversion that succeeds keeps the old target as P.bak, replacing an older
// backup; a PNG without a target before it leaves an older P.bak alone.
TEST(PngOutput, TheOldTargetIsKeptAsBackup) {
    TempDir dir;
    dir.write("P.PIC", picture15(9, 4));
    dir.write("P.bak", "backup of another format");
    ASSERT_EQ(tovix(dir, {".png", "P.PIC"}).status, 0);
    EXPECT_EQ(dir.read("P.bak"), "backup of another format");
    const std::string first = dir.read("P.PNG");
    dir.write("P.PIC", picture15(11, 4));
    ASSERT_EQ(tovix(dir, {".png", "P.PIC"}).status, 0);
    EXPECT_EQ(dir.read("P.bak"), first);
    EXPECT_EQ(readPngFile(dir.file("P.PNG")).width, 11u);
    EXPECT_TRUE(dir.hiddenNames().empty());
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"P.PIC", "P.PNG", "P.bak"}));
}

// A PIC that claims no lines is a damaged header: refused, nothing made, an old
// target kept.
TEST(PngOutput, AnEmptyPictureIsRefused) {
    TempDir dir;
    dir.write("P.PIC", asString(encodePic(pictureOfKind(x68k15, 8, 0)).bytes));
    dir.write("P.PNG", "old target");
    ProgramResult run = tovix(dir, {".png", "P.PIC"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(msg::badHeader), std::string::npos) << run.output;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"P.PIC", "P.PNG"}));
    EXPECT_EQ(dir.read("P.PNG"), "old target");
}

// A picture of one colour, 24 bits, as a header and one change point.
std::string flatPicture(uint16_t width, uint16_t height) { return asString(oneRunPicture(24, 0x123456, width, height)); }

// Nothing holds the picture: a 4096 x 4096 conversion stays within W x H / 2 + 4 MiB
// (the decoder's code map and what every format needs). Under AddressSanitizer,
// which keeps shadow bytes and guard zones, the program's own footprint is measured
// first and the code map counts half again.
TEST(PngOutput, MemoryStaysWithinTheBoundOfEveryFormat) {
    TempDir dir;
    dir.write("P.PIC", flatPicture(4096, 4096));
    ProgramResult run = tovix(dir, {".png", "P.PIC"});
    ASSERT_EQ(run.status, 0);
    const long claimKb = 4096L * 4096 / 2 / 1024;
    if (kAddressSanitizer) {
        TempDir small;
        small.write("P.PIC", flatPicture(1, 1));
        ProgramResult base = tovix(small, {".png", "P.PIC"});
        ASSERT_EQ(base.status, 0);
        EXPECT_LE(run.peakRssKb, base.peakRssKb + claimKb * 3 / 2 + 4096);
    } else {
        EXPECT_LE(run.peakRssKb, claimKb + 4096);
    }
    const PngFile png = readPngFile(dir.file("P.PNG"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(std::vector<uint8_t>(png.rgb.end() - 3, png.rgb.end()), (std::vector<uint8_t>{0x34, 0x12, 0x56}));
}

// --- A browser ------------------------------------------------------------------------------

std::string chromium() {
    for (const char* candidate : {"chromium", "chromium-browser", "google-chrome"})
        if (onPath(candidate)) return candidate;
    return "";
}

// Headless Chromium draws a page holding three converted files, RGB, indexed and
// grey, at their own size along the top of the page: its screenshot holds the same
// pixels. (A window much lower than 300 pixels shows only the top rows of the page
// in the screenshot.)
TEST(PngOutput, ABrowserDrawsThePixels) {
    const std::string browser = chromium();
    if (browser.empty()) GTEST_SKIP() << "Chromium is not installed: the browser's reading is not checked";
    TempDir dir;
    struct Shown {
        const char* file;
        std::string picture;
        int left;
    };
    PicPicture palette = makePicture(x68k8, 40, 24);
    PicPicture grey = makePicture(m2_4, 40, 24);
    const Shown shown[] = {
        {"A", picture15(40, 24), 0},
        {"B", asString(encodePic(palette).bytes), 50},
        {"C", asString(encodePic(grey).bytes), 100},
    };
    std::string page = "<!DOCTYPE html><html><body style='margin:0;background:#ff00ff'>";
    for (const Shown& s : shown) {
        dir.write(std::string(s.file) + ".PIC", s.picture);
        ASSERT_EQ(tovix(dir, {".png", std::string(s.file) + ".PIC"}).status, 0);
        page += "<img src='" + std::string(s.file) + ".PNG' style='position:absolute;left:" + std::to_string(s.left) +
                "px;top:0;image-rendering:pixelated'>";
    }
    page += "</body></html>";
    dir.write("page.html", page);
    ASSERT_EQ(::mkdir(dir.file("profile").c_str(), 0700), 0);
    std::string command = browser + " --headless --disable-gpu --disable-quic --no-first-run"
                          " --disable-background-networking --disable-component-update --disable-sync"
                          " --user-data-dir=" + shellQuoted(dir.file("profile")) +
                          " --force-device-scale-factor=1 --force-color-profile=srgb --hide-scrollbars"
                          " --window-size=400,300 --screenshot=" + shellQuoted(dir.file("shot.png"));
    if (::geteuid() == 0) command += " --no-sandbox";
    command += " " + shellQuoted("file://" + dir.file("page.html"));
    CommandResult run = runCommand(command);
    ASSERT_TRUE(dir.exists("shot.png")) << run.out;
    const PngFile shot = readPngFile(dir.file("shot.png"));
    ASSERT_TRUE(shot.ok) << shot.error;
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.file);
        const PngFile png = readPngFile(dir.file(std::string(s.file) + ".PNG"));
        ASSERT_TRUE(png.ok);
        std::size_t shotChannels = shot.colourType == 6 ? 4 : 3;
        int wrong = 0;
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    std::size_t at = (y * shot.width + s.left + x) * shotChannels + k;
                    if (shot.samples[at] != png.rgb[(y * png.width + x) * 3 + k]) ++wrong;
                }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
