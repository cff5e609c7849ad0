// Opening PIC files: the header fields, the comment and its structured forms, the
// machine types with their aspects and palettes, the fixed 256-colour palette and
// the failures of damaged files.
#include "pic/pic_open.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "pic/pic_fixture.h"
#include "support/refuse_one.h"

namespace {

// These tests write small PIC files byte by byte, open them and compare the picture's fields, the
// messages and the result code. Most are table driven: a loop builds a file for each case, opens
// it through the fixture and checks what came back. Where bytes follow the header, a marker byte
// placed behind it is often read next, which shows that the open consumed exactly the header,
// extension and palette. The captured output grows during a test, so loops that compare messages
// clear it before each case. The allocation filter and the count of reads past the end are shared
// state that the fixture resets around each test.
class PicOpen : public PicTestBase {};

// Gives the comment as it is to be displayed. It can be shorter than picture->comment, which keeps
// the structured prefix as well.
std::string shown(const PicImage& picture) { return shownCommentOf(picture); }

TEST_F(PicOpen, ReadsTheHeaderOfASixteenBitPicture) {
    // The nine bytes after the terminator need an explicit length, because a plain literal would
    // stop at its first zero byte: 1 separator + 4 words of 2 bytes = 9. With 3 ID bytes, 3
    // comment bytes and the terminator, the header is 16 bytes long.
    const std::string bytes =
        "PIC"          // ID
        "abc"          // comment
        "\x1A"         // terminator
        + std::string("\x00"             // separator
                      "\x00\x00"         // type word: machine 0, mode 0
                      "\x00\x10"         // depth 16
                      "\x02\x00"         // width 512
                      "\x02\x00",        // height 512
                      9)
        + "\x5A";      // first byte of the picture data, offset 16
    auto picture = open(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->comment, "abc");
    EXPECT_EQ(shown(*picture), "abc");
    EXPECT_EQ(picture->typeWord, 0);
    EXPECT_EQ(picture->machine, 0);
    EXPECT_EQ(picture->mode, 0);
    EXPECT_EQ(picture->depth, 16);
    EXPECT_EQ(picture->width, 512);
    EXPECT_EQ(picture->height, 512);
    EXPECT_EQ(picture->lines, 512);
    EXPECT_EQ(picture->aspectX, 13);
    EXPECT_EQ(picture->aspectY, 9);
    EXPECT_EQ(picture->posX, 0);
    EXPECT_EQ(picture->posY, 0);
    EXPECT_FALSE(picture->palette);
    EXPECT_EQ(picture->in.bufSize, 24576);
    // The first read must give the marker. Any other value means the open took too few or too many
    // bytes.
    EXPECT_EQ(getByte(picture->in), 0x5A);
    EXPECT_EQ(printed(), "");
    closePic(std::move(picture));
}

TEST_F(PicOpen, HeaderOnlyModeUsesTheSmallBuffer) {
    dir.write("small.pic", picHeader("", 0x0000, 16, 1, 1));
    PicOpenOptions options = openOptions();
    options.smallBuffer = true;
    // Starts with a failure code, so the check for ok below proves that the open wrote the result
    // itself.
    PicResult result = PicResult::badHeader;
    auto picture = openPicFile(dir.file("small.pic").c_str(), options, result);
    ASSERT_TRUE(picture);
    EXPECT_EQ(result, PicResult::ok);
    EXPECT_EQ(picture->in.bufSize, 2048);
}

// Zero bytes are dropped before the capacity counts. In the last case 4093 x's, a zero byte and a
// q make 4095 raw bytes, yet all 4094 others are stored. Characters beyond 4094 are read and
// discarded, so the header words behind the terminator are still found.
TEST_F(PicOpen, StoresTheCommentWithoutZeroBytesAndUpToItsCapacity) {
    struct Case {
        std::string raw;       // the bytes between the ID and 0x1A
        std::string expected;  // the stored comment
    };
    const std::string full(4094, 'x');
    // Strings with zero bytes inside are built with their length, since a plain literal would end
    // at the first zero: "a\0b\0\0c" counts 6 bytes, of which 3 are stored.
    const Case cases[] = {
        {"", ""},
        {std::string("a\0b\0\0c", 6), "abc"},
        {std::string("\0\0", 2), ""},
        {full, full},
        {full + "yyyyyy", full},
        {std::string(5000, 'z'), std::string(4094, 'z')},
        {full.substr(1) + std::string("\0q", 2), full.substr(1) + "q"},
    };
    for (const Case& c : cases) {
        auto picture = open(picHeader(c.raw, 0x0000, 16, 320, 200));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->comment, c.expected);
        EXPECT_EQ(picture->width, 320);  // the header after the comment is still found
        EXPECT_EQ(picture->height, 200);
    }
}

// Two forms carry data: "/MM/" with keys between slashes up to ':', and "/mfged5/" with two
// positions of four digits each, followed by the text. Both prefixes are case sensitive. The files
// are 16-bit pictures of machine 0, so an aspect of 13:9 means that the comment did not change it.
TEST_F(PicOpen, UnderstandsTheStructuredComments) {
    struct Case {
        const char* comment;
        int16_t posX, posY, aspectX, aspectY;
        const char* shownComment;
        const char* author;
    };
    const char* const longAuthor = "/MM/AUabcdefghijklmnopqrstu/:x";
    // Positions are summed from character minus '0' without a check. In "0A00" the A counts 17,
    // giving 17*100 = 1700. In "z000" the z counts 74, giving 74000, which is 8464 after taking
    // off 65536. MY doubles the vertical aspect, so 13:9 becomes 13:18 and the 1:1 of XSS becomes
    // 1:2. Without a ':' an "/MM/" comment is shown whole, though its keys still take effect.
    const Case cases[] = {
        {"/MM/XSN/XFL/MY/:Hello", 0, 0, 32, 50, "Hello", ""},
        {"/MM/XSS/AUsomeone", 0, 0, 1, 1, "/MM/XSS/AUsomeone", "someone"},
        {"/mfged5/01230456Picture", 123, 456, 13, 9, "Picture", ""},
        {"/mm/XSS/:Hello", 0, 0, 13, 9, "/mm/XSS/:Hello", ""},      // lower case: no header
        {"/MFGED5/01230456x", 0, 0, 13, 9, "/MFGED5/01230456x", ""},
        {"/MM/XSN/:", 0, 0, 13, 9, "", ""},
        {"/MM/XSN/XFH/:a", 0, 0, 13, 9, "a", ""},
        {"/MM//XSS///:a/b", 0, 0, 1, 1, "a/b", ""},                 // runs of '/' are one separator
        {"/MM/MY", 0, 0, 13, 18, "/MM/MY", ""},                      // doubles the header's aspect
        {"/MM/XSS/MY/MK/MHY/MS1F/:z", 0, 0, 1, 2, "z", ""},
        {"/MM/XSNX/XS/:z", 0, 0, 13, 9, "z", ""},                    // keys are whole tokens
        {"/MM/XY00120034/AUkata/:c", 12, 34, 13, 9, "c", "kata"},
        {"/MM/XY01234/:c", 123, 0, 13, 9, "c", ""},                  // too few digits for posY
        {"/MM/XY012/:c", 0, 0, 13, 9, "c", ""},                      // too few digits for posX
        {"/MM/XY0123045678/:c", 123, 456, 13, 9, "c", ""},
        {"/mfged5/0123", 123, 0, 13, 9, "", ""},                     // ends inside the fields
        {"/mfged5/01", 0, 0, 13, 9, "", ""},
        {"/mfged5/0A000000", 1700, 0, 13, 9, "", ""},                // digits are not checked
        {"/mfged5/z0009999", 8464, 9999, 13, 9, "", ""},             // 74000 in 16 bits
        {longAuthor, 0, 0, 13, 9, "x", "abcdefghijklmnopqr"},        // at most 18 characters
        {":plain", 0, 0, 13, 9, ":plain", ""},
    };
    for (const Case& c : cases) {
        auto picture = open(picHeader(c.comment, 0x0000, 16, 8, 8));
        ASSERT_TRUE(picture) << c.comment;
        // Parsing must leave the stored comment as it was in the file; only the displayed form
        // loses the prefix.
        EXPECT_EQ(picture->comment, c.comment);
        EXPECT_EQ(picture->posX, c.posX) << c.comment;
        EXPECT_EQ(picture->posY, c.posY) << c.comment;
        EXPECT_EQ(picture->aspectX, c.aspectX) << c.comment;
        EXPECT_EQ(picture->aspectY, c.aspectY) << c.comment;
        EXPECT_EQ(shown(*picture), c.shownComment) << c.comment;
        EXPECT_STREQ(picture->author, c.author) << c.comment;
        // The author field has a fixed size, so its end must stay zero even for the case with 21
        // letters, of which 18 are kept.
        EXPECT_EQ(picture->author[19], '\0');
    }
}

TEST_F(PicOpen, TracesTheKeysOfAnMmHeader) {
    // Only at the picture's own level 2.
    for (int level : {0, 1}) {
        ASSERT_TRUE(open(picHeader("/MM/XSN/MS1F/:c", 0x0000, 16, 8, 8), "test.pic", level));
        EXPECT_EQ(printed(), "") << level;
    }
    // The levels before printed nothing, so the output holds this trace alone. The digits after MS
    // are hexadecimal: 1F comes out as ms=31.
    auto picture = open(picHeader("/MM/XSN/MS1F/:c", 0x0000, 16, 8, 8), "test.pic", 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(printed(), toCp932("/MM形式ヘッダ\n/XSN\n/MS1F\n  xs=1 xf=0 my=0 mk=0 mhy=0 ms=31\n"));
}

// The low four bits of the type word are the machine and the next four the mode: 0x0021 is machine
// 1, mode 2. An unknown machine is no failure: the picture opens with aspect 0:0 and a message.
TEST_F(PicOpen, GivesEachMachineItsAspect) {
    struct Case {
        uint16_t typeWord, depth, width, height;
        int16_t aspectX, aspectY;
        bool unknownType;
    };
    // For machine 1 in mode 0 the size decides the aspect. A 640 wide picture gets 1:2 at height
    // 200 but 1:1 at 199, and a 320 wide one gets 2:1 at height 400 and 1:1 at 200.
    const Case cases[] = {
        {0x0000, 4, 16, 16, 1, 1, false},
        {0x0000, 8, 16, 16, 13, 9, false},
        {0x0000, 16, 16, 16, 13, 9, false},
        {0x0001, 16, 640, 400, 1, 2, false},
        {0x0001, 16, 640, 200, 1, 2, false},
        {0x0001, 16, 640, 199, 1, 1, false},
        {0x0001, 16, 320, 400, 2, 1, false},
        {0x0001, 16, 320, 200, 1, 1, false},
        {0x0011, 16, 640, 400, 1, 1, false},  // mode 1
        {0x0021, 16, 640, 400, 1, 1, false},  // mode 2
        {0x0002, 16, 640, 400, 1, 1, false},
        {0x0003, 8, 640, 400, 1, 1, false},
        {0x0004, 16, 8, 8, 0, 0, true},
        {0x00FE, 8, 8, 8, 0, 0, true},
    };
    // The zero palette has 2 << depth bytes, two for each of the 2^depth entries: 32 at 4 bits and
    // 512 at 8 bits. Without it, the open would take the marker as palette data.
    for (const Case& c : cases) {
        // Machine 0 at 8 bits or less carries 16 bits of palette per entry.
        std::string palette = c.typeWord == 0 && c.depth <= 8 ? std::string(2u << c.depth, '\0') : "";
        output->clear();
        auto picture = open(picHeader("", c.typeWord, c.depth, c.width, c.height) + palette + "\x77");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->aspectX, c.aspectX) << std::hex << c.typeWord;
        EXPECT_EQ(picture->aspectY, c.aspectY) << std::hex << c.typeWord;
        EXPECT_EQ(picture->machine, c.typeWord & 0x0F);
        EXPECT_EQ(picture->mode, (c.typeWord >> 4) & 0x0F);
        EXPECT_EQ(printed(), c.unknownType ? toCp932("このプログラムのしらない、PIC-TYPEです\n") : "");
        EXPECT_EQ(getByte(picture->in), 0x77) << "the data follows the header";
    }
}

// An entry is 16 bits: five each of green, red and blue, then one intensity bit shared by all
// three. A stored component is field * 8, plus 4 when the intensity bit is set, and the table
// holds them as red, green, blue. For entry 2, red 16 gives 128 + 4 = 132, green 0 gives 4 and
// blue 8 gives 64 + 4 = 68.
TEST_F(PicOpen, ReadsTheMachineZeroPalette) {
    // Entry 0: green 31, red 0, blue 1, intensity 1; entry 1: all 31, no intensity;
    // entry 2: green 0, red 16, blue 8, intensity 1; the rest zero.
    BitWriter data;
    data.code("11111 00000 00001 1");
    data.code("11111 11111 11111 0");
    data.code("00000 10000 01000 1");
    // Fills the other 13 of the 16 entries with zero. The palette then takes 256 bits, so the
    // marker starts on a byte boundary.
    data.put(0, 16 * 13);
    data.put(0x5A, 8);
    auto picture = open(picHeader("", 0x0000, 4, 4, 4) + data.bytes());
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->palette);
    const uint8_t expected[3][3] = {{4, 252, 12}, {248, 248, 248}, {132, 4, 68}};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(picture->palette[3 * i + c], expected[i][c]) << i << "," << c;
    }
    EXPECT_EQ(getBits(picture->in, 8), 0x5Au);
}

// The extension holds x, y, the two aspect bytes and, for a picture with a palette, the number of
// bits in each colour field. A position of 0xFFFF is stored as 0, while 0xFFFE stays a signed -2.
// An aspect with a zero on either side becomes 1:1.
TEST_F(PicOpen, ReadsTheMachine15ExtensionAndPalette) {
    struct Case {
        uint16_t x, y;
        uint8_t aspectX, aspectY;
        uint8_t paletteBits;
        const char* firstEntry;  // green, red, blue fields of entry 0
        int16_t posX, posY, wantAspectX, wantAspectY;
        uint8_t red, green, blue;
    };
    // Fields narrower than 8 bits are shifted up to the top of the byte. With 5 bits, red 00010 is
    // 2 << 3 = 16; with 3 bits, green 111 is 7 << 5 = 224. The low bits stay zero, so a full 5-bit
    // field gives 248 and not 255.
    const Case cases[] = {
        {0xFFFF, 0xFFFF, 0, 4, 5, "00001 00010 11111", 0, 0, 1, 1, 16, 8, 248},
        {10, 20, 3, 2, 8, "11110000 00001111 10101010", 10, 20, 3, 2, 0x0F, 0xF0, 0xAA},
        {0, 0xFFFE, 5, 0, 3, "111 001 000", 0, -2, 1, 1, 32, 224, 0},
        {0x1234, 7, 1, 1, 0, "", 0x1234, 7, 1, 1, 0, 0, 0},  // fields of no bits
    };
    for (const Case& c : cases) {
        BitWriter data;
        data.code(c.firstEntry);
        // Zeros for the other 15 entries of three fields. The whole palette is 48 * paletteBits
        // bits, a multiple of 8 for every width, so the marker stays aligned.
        data.put(0, 15 * 3 * c.paletteBits);
        data.put(0xC3, 8);
        std::string extension = be16(c.x) + be16(c.y) + std::string{static_cast<char>(c.aspectX),
                                                                    static_cast<char>(c.aspectY),
                                                                    static_cast<char>(c.paletteBits)};
        auto picture = open(picHeader("", 0x000F, 4, 8, 8) + extension + data.bytes());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->posX, c.posX);
        EXPECT_EQ(picture->posY, c.posY);
        EXPECT_EQ(picture->aspectX, c.wantAspectX);
        EXPECT_EQ(picture->aspectY, c.wantAspectY);
        EXPECT_EQ(picture->paletteBits, c.paletteBits);
        ASSERT_TRUE(picture->palette);
        EXPECT_EQ(picture->palette[0], c.red);
        EXPECT_EQ(picture->palette[1], c.green);
        EXPECT_EQ(picture->palette[2], c.blue);
        EXPECT_EQ(getBits(picture->in, 8), 0xC3u) << "the data follows the palette bits";
    }
}

// At 24 bits there is no palette and no byte for its field width either: the extension is six
// bytes, and the marker comes directly after the aspect.
TEST_F(PicOpen, Machine15WithoutPaletteReadsOnlyTheExtension) {
    auto picture = open(picHeader("", 0x000F, 24, 8, 8) + be16(3) + be16(4) + "\x02\x01" + "\x66");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->posX, 3);
    EXPECT_EQ(picture->posY, 4);
    EXPECT_EQ(picture->aspectX, 2);
    EXPECT_EQ(picture->aspectY, 1);
    EXPECT_FALSE(picture->palette);
    EXPECT_EQ(getByte(picture->in), 0x66);
}

// The index packs three bits of green, three of red and two of blue. A nonzero green or red level
// v gives 32 * v + 31, a nonzero blue level 64 * b + 47, and level 0 gives 0.
TEST_F(PicOpen, BuildsTheFixed256ColourPalette) {
    auto palette = build256Palette(nullptr, programEvents());
    ASSERT_TRUE(palette);
    EXPECT_EQ(printed(), "");
    struct Case {
        int g, r, b;
        uint8_t red, green, blue;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},      {7, 7, 3, 255, 255, 239}, {1, 2, 1, 95, 63, 111},
        {0, 1, 2, 63, 0, 175},   {4, 0, 3, 0, 159, 239},   {6, 5, 0, 191, 223, 0},
    };
    for (const Case& c : cases) {
        // Three bytes an entry: green 1, red 2, blue 1 is entry 32 + 8 + 1 = 41, at byte 123.
        const uint8_t* entry = palette.get() + 3 * (32 * c.g + 4 * c.r + c.b);
        EXPECT_EQ(entry[0], c.red);
        EXPECT_EQ(entry[1], c.green);
        EXPECT_EQ(entry[2], c.blue);
    }
}

// The type word 0x0021 with depth 16 in the file makes a picture whose depth is reported as 8,
// because each 16-bit code holds two pixels. Its colours come from the fixed palette and not from
// the file.
TEST_F(PicOpen, TwoPixelsPerCodePicturesGetTheFixedPalette) {
    auto picture = open(picHeader("", 0x0021, 16, 8, 8) + "\x44");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->depth, 8);
    ASSERT_TRUE(picture->palette);
    auto fixed = build256Palette(nullptr, EventSink{});
    EXPECT_EQ(std::memcmp(picture->palette.get(), fixed.get(), 256 * 3), 0);
    EXPECT_EQ(getByte(picture->in), 0x44) << "no palette bytes are read";
}

// One overrun is tolerated and supplies four zero bytes, but a header completed from them is still
// refused. Four cases here run past the end, and each expects the message just once, so the
// allowance must start afresh with every open.
TEST_F(PicOpen, ReportsDamagedFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
        PicResult result;
    };
    const std::string pastEnd = "ファイルサイズ以上に読込もうとした...？！\n";
    // The cuts need no more than the four supplied zeros: the header words lack 3 of 13 bytes, the
    // palette 2 of 32 and the extension 4 of 6. A larger gap would cause a second overrun and end
    // as truncated instead.
    const Case cases[] = {
        {"wrong ID", "PIX" + picHeader("", 0, 16, 1, 1).substr(3), "ファイルの先頭(ID)が'PIC'でない\n", PicResult::notPic},
        {"wrong first byte", "QIC\x1A", "ファイルの先頭(ID)が'PIC'でない\n", PicResult::notPic},
        {"no separator", std::string("PICabc\x1A\x01", 8) + std::string(8, '\0'), "PICヘッダがおかしい\n",
         PicResult::badHeader},
        {"unknown machine", picHeader("", 0x0007, 16, 4, 4), "このプログラムのしらない、PIC-TYPEです\n", PicResult::ok},
        {"empty file", "", pastEnd + "ファイルの先頭(ID)が'PIC'でない\n", PicResult::notPic},
        // The zeros supplied past the end would make up the rest of the header.
        {"ends inside the header words", picHeader("", 0x0000, 16, 4, 4).substr(0, 10),
         pastEnd + "PICヘッダがおかしい\n", PicResult::badHeader},
        {"ends inside the palette", picHeader("", 0x0000, 4, 4, 4) + std::string(30, '\0'),
         pastEnd + "PICヘッダがおかしい\n", PicResult::badHeader},
        {"ends inside the machine-15 extension", picHeader("", 0x000F, 24, 4, 4) + be16(1),
         pastEnd + "PICヘッダがおかしい\n", PicResult::badHeader},
        // Sizes that no picture has: nothing of them is allocated or decoded.
        {"width 0", picHeader("", 0x0000, 16, 0, 4) + "\x5A", "PICヘッダがおかしい\n", PicResult::badHeader},
        {"height 0", picHeader("", 0x0000, 16, 4, 0) + "\x5A", "PICヘッダがおかしい\n", PicResult::badHeader},
        {"width 0x8000", picHeader("", 0x0000, 16, 0x8000, 4) + "\x5A", "PICヘッダがおかしい\n", PicResult::badHeader},
        {"height 0xFFFF", picHeader("", 0x0000, 16, 4, 0xFFFF) + "\x5A", "PICヘッダがおかしい\n",
         PicResult::badHeader},
        {"width 0xFFFF, height 0", picHeader("", 0x0000, 16, 0xFFFF, 0) + "\x5A", "PICヘッダがおかしい\n",
         PicResult::badHeader},
    };
    for (const Case& c : cases) {
        output->clear();
        dir.write("damaged.pic", c.bytes);
        // No case expects refused, so a result that the open left unset would show up as a
        // mismatch.
        PicResult result = PicResult::refused;
        auto picture = openPicFile(dir.file("damaged.pic").c_str(), openOptions(), result);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(static_cast<bool>(picture), c.result == PicResult::ok) << c.what;
        EXPECT_EQ(printed(), toCp932(c.message)) << c.what;
    }
}

// A source that has given only the first bytes of the header and says that the
// rest has not come yet: the open waits for it whatever those bytes are, the ID's
// first ones too, and tells nothing; the same bytes at the end of the data are a
// file that is not a picture.
TEST_F(PicOpen, ASourceThatWaitsGivesNoVerdictBeforeTheHeaderHasCome) {
    struct Prefix {
        std::string bytes;
        std::size_t at = 0;
        bool ended = false;  // past the bytes the data ends, instead of waiting
    };
    // Follows the contract of a byte source: a positive count for bytes given, 0 for the end of
    // the data and kSourceWaiting for nothing yet. It captures nothing; its position is kept in
    // the Prefix passed as user, so each Prefix is a separate source.
    auto read = [](void* user, void* buffer, std::size_t size) -> std::ptrdiff_t {
        Prefix& prefix = *static_cast<Prefix*>(user);
        std::size_t count = std::min(size, prefix.bytes.size() - prefix.at);
        if (count == 0) return prefix.ended ? 0 : kSourceWaiting;
        std::memcpy(buffer, prefix.bytes.data() + prefix.at, count);
        prefix.at += count;
        return static_cast<std::ptrdiff_t>(count);
    };
    const std::string header = picHeader("abc", 0x000F, 24, 4, 4);
    // The header is 3 + 3 + 1 + 1 + 8 = 16 bytes, so the prefixes run from 0 to 15 bytes and stop
    // at each point inside the ID, the comment and the words.
    for (std::size_t size = 0; size < header.size(); ++size) {
        SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
        output->clear();
        Prefix prefix{header.substr(0, size)};
        PicResult result = PicResult::ok;
        EXPECT_FALSE(openPic(ByteSource{read, &prefix, true}, openOptions(), result));
        EXPECT_EQ(result, PicResult::needMore);
        EXPECT_EQ(printed(), "");
    }
    // The zeros behind the header cover the machine-15 extension of six bytes, so this open never
    // has to wait.
    Prefix whole{header + std::string(64, '\0')};
    PicResult result = PicResult::refused;
    auto picture = openPic(ByteSource{read, &whole, true}, openOptions(), result);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->depth, 24);
    EXPECT_EQ(picture->width, 4);
    closePic(std::move(picture));
    // The same two bytes gave needMore in the loop. Only the end of the data turns them into a
    // verdict.
    Prefix ended{"PI", 0, true};
    EXPECT_FALSE(openPic(ByteSource{read, &ended, true}, openOptions(), result));
    EXPECT_EQ(result, PicResult::notPic);
}

TEST_F(PicOpen, ReportsAFileThatCannotBeOpened) {
    std::string path = dir.file("missing.pic");
    PicResult result = PicResult::ok;
    EXPECT_FALSE(openPicFile(path.c_str(), openOptions(), result));
    EXPECT_EQ(result, PicResult::cannotOpen);
    // The message begins with the path exactly as it was passed in; only the text after it is
    // converted to code page 932.
    EXPECT_EQ(printed(), path + toCp932(" をオープンできないよお(T^T)\n"));
}

// The filter refuses the allocation whose count and size match the two globals. The result tells
// the two palettes apart: noMemory for the one read from the file, noFixedMemory for the fixed
// one.
TEST_F(PicOpen, GivesUpWhenThePaletteCannotBeAllocated) {
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t count, size;
        PicResult result;
        const char* message;
    };
    const Case cases[] = {
        {"the palette of the file", picHeader("", 0x0000, 4, 4, 4) + std::string(32, '\0'), 16, 3, PicResult::noMemory,
         "必要なメモリ(16*3)を確保できないよお(T^T)\n"},
        // The program ends the run when the fixed palette cannot be had.
        {"the fixed palette", picHeader("", 0x0021, 16, 4, 4), 256, 3, PicResult::noFixedMemory,
         "必要なメモリ(256*3)を確保できないよお(T^T)\n"},
    };
    for (const Case& c : cases) {
        output->clear();
        refusedCount = c.count;
        refusedSize = c.size;
        setAllocationFilter(refuseOne);
        dir.write("palette.pic", c.bytes);
        PicResult result = PicResult::ok;
        EXPECT_FALSE(openPicFile(dir.file("palette.pic").c_str(), openOptions(), result)) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(printed(), toCp932(c.message)) << c.what;
    }
    // The fixed palette alone: nothing, after the same message.
    output->clear();
    // The filter is still active and still set to 256 * 3 from the last case, so the fixed palette
    // must stay last in the table for this check to work. The fixture removes the filter after the
    // test.
    EXPECT_FALSE(build256Palette(nullptr, programEvents()));
    EXPECT_EQ(printed(), toCp932("必要なメモリ(256*3)を確保できないよお(T^T)\n"));
}

TEST_F(PicOpen, EndsTheRunOnFilesItCannotGoOnWith) {
    // The results on which the program ends the run; nothing is given for them.
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
        PicResult result;
    };
    const std::string pastEnd = "ファイルサイズ以上に読込もうとした...？！\n";
    // In the first case six zero bytes stand for the position and aspect, and 9 is the field
    // width. The file ends there and no overrun is reported, so the width is refused before any
    // colour field is read. In the last case 10 bytes and the 4 supplied zeros make 14 of the 32
    // needed, which forces the second overrun.
    const Case cases[] = {
        {"palette fields of 9 bits", picHeader("", 0x000F, 8, 4, 4) + std::string(6, '\0') + "\x09",
         "このパレットには対応していません(パレット１つのサイズが8ビット以上あります)\n", PicResult::paletteTooWide},
        // The first overrun supplies zero bytes, which the comment drops; the second
        // fails the reader.
        {"comment without its end", "PIC" + std::string(3000, 'c'), pastEnd + pastEnd, PicResult::truncated},
        // The four zero bytes are not enough for the 32 bytes of the palette.
        {"palette cut far short", picHeader("", 0x0000, 4, 4, 4) + std::string(10, '\0'), pastEnd + pastEnd,
         PicResult::truncated},
    };
    for (const Case& c : cases) {
        output->clear();
        dir.write("end.pic", c.bytes);
        PicResult result = PicResult::ok;
        EXPECT_FALSE(openPicFile(dir.file("end.pic").c_str(), openOptions(), result)) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        // Two equal lines are expected for the truncated files, since both the tolerated overrun
        // and the one that fails the reader are reported.
        EXPECT_EQ(printed(), toCp932(c.message)) << c.what;
    }
}

}  // namespace
