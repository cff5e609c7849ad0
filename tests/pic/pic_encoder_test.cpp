// The test encoder checked bit by bit against hand-worked pictures: header and
// palette bytes, the length code, change points with their chains, the slots of the
// colour cache, the colour codes and pixel words, the damages, and the bundled
// sample picture.
#include "support/pic_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/sample_picture.h"
#include "support/temp_dir.h"

namespace {

// The bits of the bytes from a bit offset to the end, as '0' and '1'.
std::string bitsFrom(const std::vector<uint8_t>& bytes, std::size_t fromBit) {
    std::string bits;
    for (std::size_t i = fromBit; i < bytes.size() * 8; ++i) bits += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return bits;
}

// Expected bit strings are written in groups; the spaces carry no meaning.
std::string packed(const std::string& groups) {
    std::string bits;
    for (char c : groups)
        if (c != ' ') bits += c;
    return bits;
}

std::vector<uint8_t> hexBytes(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A depth-24 picture drawn with letters, one string per line: R red, G green,
// B blue, A to F other colours, K black.
PicPicture lettersPicture(const std::vector<std::string>& rows) {
    PicPicture picture;
    picture.typeWord = 15;
    picture.depth = 24;
    picture.height = static_cast<uint16_t>(rows.size());
    picture.width = static_cast<uint16_t>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row) {
            unsigned red = 0, green = 0, blue = 0;
            switch (c) {
                case 'R': red = 255; break;
                case 'G': green = 255; break;
                case 'B': blue = 255; break;
                case 'K': break;
                default: red = green = blue = static_cast<unsigned>(c - 'A' + 1) * 16; break;
            }
            picture.pixels.push_back(colourCode(picture, red, green, blue));
        }
    return picture;
}

// --- Header and palette --------------------------------------------------------

struct HeaderCase {
    const char* what;
    PicPicture picture;
    const char* prefix;     // the first bytes of the file, in hexadecimal
    std::size_t dataBit;    // where the picture data begins
};

TEST(PicEncoderHeader, WritesHeaderExtensionAndPalette) {
    PicPicture x68k;
    x68k.comment = "abc";
    x68k.depth = 16;
    x68k.width = 512;
    x68k.height = 512;

    PicPicture generic;
    generic.typeWord = 15;
    generic.depth = 4;
    generic.width = 2;
    generic.height = 1;
    generic.posX = 0xFFFF;
    generic.posY = 0x0102;
    generic.aspectX = 3;
    generic.aspectY = 2;
    generic.paletteBits = 4;
    generic.palette = {{1, 2, 3}, {0xF, 0, 8}};

    PicPicture x68kPalette;
    x68kPalette.depth = 4;
    x68kPalette.width = 1;
    x68kPalette.height = 1;
    x68kPalette.palette = {{31, 0, 31, true}, {1, 2, 3, false}};

    PicPicture pairs;
    pairs.typeWord = 0x0021;
    pairs.depth = 16;
    pairs.width = 1;
    pairs.height = 1;

    PicPicture unknown = pairs;
    unknown.typeWord = 5;
    unknown.depth = 8;

    const HeaderCase cases[] = {
        // "PIC", comment abc, 0x1A, 0x00, type 0, depth 16, 512 x 512; no palette.
        {"x68000 16-bit", x68k, "50 49 43 61 62 63 1A 00 00 00 00 10 02 00 02 00", 16 * 8},
        // type 15, depth 4, 2 x 1; posX FFFF, posY 0102, aspect 3:2, paletteBits 4;
        // entries as green, red, blue fields: 2 1 3 and 0 F 8, then 14 empty ones.
        {"generic with palette", generic,
         "50 49 43 1A 00 00 0F 00 04 00 02 00 01 FF FF 01 02 03 02 04 21 30 F8 00", (20 + 24) * 8},
        // type 0, depth 4, 1 x 1; entries green 5, red 5, blue 5, intensity 1:
        // 0 31 31 1 and 2 1 3 0.
        {"x68000 palette", x68kPalette, "50 49 43 1A 00 00 00 00 04 00 01 00 01 07 FF 10 46 00 00", (13 + 32) * 8},
        // type 0021 carries no palette whatever its depth.
        {"two pixels per code", pairs, "50 49 43 1A 00 00 21 00 10 00 01 00 01", 13 * 8},
        // an unknown machine type carries no palette either.
        {"unknown machine", unknown, "50 49 43 1A 00 00 05 00 08 00 01 00 01", 13 * 8},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        PicEncoding encoding = encodePic(c.picture);
        std::vector<uint8_t> prefix = hexBytes(c.prefix);
        ASSERT_GE(encoding.bytes.size(), prefix.size());
        EXPECT_EQ(std::vector<uint8_t>(encoding.bytes.begin(), encoding.bytes.begin() + prefix.size()), prefix);
        EXPECT_EQ(encoding.dataBit, c.dataBit);
    }
}

TEST(PicEncoderHeader, BuildsStructuredComments) {
    EXPECT_EQ(mfgedComment(123, 456, "Picture"), "/mfged5/01230456Picture");
    EXPECT_EQ(mmComment({"XSN", "XFL", "MY"}, "Hello"), "/MM/XSN/XFL/MY/:Hello");
    EXPECT_EQ(mmComment({}, "Hello"), "/MM/:Hello");
}

// --- Bit writer and length code --------------------------------------------------

TEST(PicEncoderBits, WritesMostSignificantFirstAndPadsWithZeros) {
    PicBitWriter bits;
    bits.put(0b101, 3);
    EXPECT_EQ(bits.bytes, std::vector<uint8_t>{0xA0});
    EXPECT_EQ(bits.bitCount(), 3u);
    bits.put(0x1FF, 9);
    EXPECT_EQ(bits.bytes, (std::vector<uint8_t>{0xBF, 0xF0}));
    EXPECT_EQ(bits.bitCount(), 12u);
}

TEST(PicEncoderBits, CodesLengths) {
    const struct {
        uint64_t length;
        const char* bits;
    } cases[] = {
        {1, "0 0"},
        {2, "0 1"},
        {3, "10 00"},
        {6, "10 11"},
        {7, "110 000"},
        {14, "110 111"},
        {15, "1110 0000"},
        {30, "1110 1111"},
        {31, "11110 00000"},
        // 2^31 lies in the range of 30 one bits: 2^31 - 1 to 2^32 - 2.
        {uint64_t{1} << 31, "111111111111111111111111111111 0 0000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        PicBitWriter bits;
        putPicLength(bits, c.length);
        std::string expected = packed(c.bits);
        EXPECT_EQ(bits.bitCount(), expected.size());
        EXPECT_EQ(bitsFrom(bits.bytes, 0).substr(0, expected.size()), expected);
    }
}

// --- Change points and chains ----------------------------------------------------

struct DataCase {
    const char* what;
    std::vector<std::string> rows;
    const char* bits;        // the whole picture data including the padding
    int changePoints, chainSteps, cacheHits;
};

TEST(PicEncoderData, WritesChangePointsChainsAndLengths) {
    const DataCase cases[] = {
        // A red column on blue: both colours are carried down by a chain, so line 1
        // needs no change point of its own.
        {"column",
         {"RBBB", "RBBB"},
         "00"                                  // first length 1
         "0 00000000 11111111 00000000"        // (0,0) new colour, green red blue
         "1 10 000"                            // chain: straight down, end
         "00"                                  // length 1
         "0 00000000 00000000 11111111"        // (1,0) new colour blue
         "1 10 000"                            // chain: straight down, end
         "110 000",                            // length 7, to the last pixel
         2, 2, 0},
        // Red runs on into line 1 by itself, so no chain is written; green starts
        // the second run.
        {"run across the line end",
         {"RRRR", "RGGG"},
         "00"                                  // first length 1
         "0 00000000 11111111 00000000"        // (0,0) new red
         "0"                                   // no chain
         "10 10"                               // length 5
         "0 11111111 00000000 00000000"        // (1,1) new green
         "0"                                   // no chain
         "10 00"                               // length 3
         "00",                                 // padding
         2, 0, 0},
        // A red line that moves by every step the chain knows; blue follows it on
        // the right until it can no longer reach a pixel that needs it.
        {"every chain step",
         {"BBRBB", "BBRBB", "BBBRB", "BBRBB", "BBBBR", "BBRBB"},
         "00"                                  // first length 1
         "0 00000000 00000000 11111111"        // (0,0) new blue, slot 1
         "0"                                   // no chain
         "01"                                  // length 2
         "0 00000000 11111111 00000000"        // (2,0) new red, slot 2
         "1 10 11 01 0011 0010 000"            // chain 0, +1, -1, +2, -2, end
         "00"                                  // length 1
         "1 0000001"                           // (3,0) blue from slot 1
         "1 10 11 01 000"                      // chain 0, +1, -1, end
         "1110 0111"                           // length 22, up to (0,5)
         "1 0000001"                           // (0,5) blue, slot 1 again
         "0"                                   // no chain
         "10 00"                               // length 3
         "1 0000001"                           // (3,5) blue
         "0"                                   // no chain
         "01"                                  // length 2
         "000",                                // padding
         5, 8, 3},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.what);
        PicEncoding encoding = encodePic(lettersPicture(c.rows));
        EXPECT_EQ(bitsFrom(encoding.bytes, encoding.dataBit), packed(c.bits));
        EXPECT_EQ(encoding.stats.changePoints, c.changePoints);
        EXPECT_EQ(encoding.stats.chainSteps, c.chainSteps);
        EXPECT_EQ(encoding.stats.cacheHits, c.cacheHits);
    }
}

TEST(PicEncoderData, StripesAreCarriedDownByChainsAndRepeatsComeFromTheCache) {
    // Eight stripes of eight pixels, colours A B A B C D C D, sixteen lines: every
    // stripe starts with a change point in line 0 and a chain through the fifteen
    // lines below; the second A, B, C and D are cache hits.
    std::vector<std::string> rows(16, "AAAAAAAABBBBBBBBAAAAAAAABBBBBBBBCCCCCCCCDDDDDDDDCCCCCCCCDDDDDDDD");
    PicEncoding encoding = encodePic(lettersPicture(rows));
    EXPECT_EQ(encoding.stats.changePoints, 8);
    EXPECT_EQ(encoding.stats.chains, 8);
    EXPECT_EQ(encoding.stats.chainSteps, 8 * 15);
    EXPECT_EQ(encoding.stats.cacheHits, 4);
    EXPECT_EQ(encoding.stats.cacheMisses, 4);
}

// --- Colour cache ----------------------------------------------------------------

TEST(PicEncoderCache, PlacesColoursInTheDecodersSlots) {
    const struct {
        const char* what;
        const char* line;
        std::vector<PicColourEvent> events;
    } cases[] = {
        // New colours fill slots 1, 2, 3; A is then found in slot 1, and the next
        // new colour takes slot 4, next of the relinked head.
        {"fill and reuse", "ABCAD", {{false, 1}, {false, 2}, {false, 3}, {true, 1}, {false, 4}}},
        // Alternating colours are hits on their own slots; a new one lands in 3.
        {"alternate", "ABABC", {{false, 1}, {false, 2}, {true, 1}, {true, 2}, {false, 3}}},
        // Every slot starts as black, so black is found in the head, slot 0; the
        // first new colour still goes into slot 1.
        {"black from the start", "KA", {{true, 0}, {false, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PicEncoding encoding = encodePic(lettersPicture({c.line}));
        ASSERT_EQ(encoding.stats.colours.size(), c.events.size());
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_EQ(encoding.stats.colours[i].hit, c.events[i].hit) << "change point " << i;
            EXPECT_EQ(encoding.stats.colours[i].slot, c.events[i].slot) << "change point " << i;
        }
    }
}

TEST(PicEncoderCache, WrapsAroundAfter128NewColours) {
    // 129 different colours in a row, then the second one again: slots 1 to 127,
    // then 0, then 1 once more; the second colour is still in slot 2.
    PicPicture picture;
    picture.typeWord = 15;
    picture.depth = 24;
    picture.width = 130;
    picture.height = 1;
    for (unsigned i = 1; i <= 129; ++i) picture.pixels.push_back(colourCode(picture, i, 0, 0));
    picture.pixels.push_back(colourCode(picture, 2, 0, 0));
    PicEncoding encoding = encodePic(picture);
    ASSERT_EQ(encoding.stats.colours.size(), 130u);
    for (int i = 0; i < 129; ++i) {
        EXPECT_FALSE(encoding.stats.colours[i].hit);
        EXPECT_EQ(encoding.stats.colours[i].slot, (i + 1) % 128) << "new colour " << i;
    }
    EXPECT_TRUE(encoding.stats.colours[129].hit);
    EXPECT_EQ(encoding.stats.colours[129].slot, 2);
}

// --- Colour codes and pixel words ------------------------------------------------

PicPicture ofType(uint16_t typeWord, uint16_t depth) {
    PicPicture picture;
    picture.typeWord = typeWord;
    picture.depth = depth;
    return picture;
}

TEST(PicEncoderColours, JoinsComponentsInFileOrder) {
    const struct {
        uint16_t typeWord, depth;
        unsigned red, green, blue;
        bool intensity;
        uint32_t code;
        PixelWord pixel;
    } cases[] = {
        {0, 12, 0x1, 0xF, 0x8, false, 0xF18, 0x0088FF11},             // green red blue, c4 * 17
        {0, 15, 31, 1, 0, false, 0x07E0, makePixel(248, 8, 0)},       // c5 * 8
        {0, 16, 0, 31, 31, true, 0xF83F, makePixel(4, 252, 252)},     // intensity ORs 4 into all
        {0, 24, 0x11, 0x22, 0x33, false, 0x221133, 0x00332211},       // bytes as they are
        {3, 15, 1, 2, 3, false, 0x0443, makePixel(8, 16, 24)},        // red green blue
        {3, 16, 1, 2, 3, true, 0x8443, makePixel(8, 16, 24)},         // leading bit skipped
        {1, 16, 0, 63, 1, false, 0xFC01, makePixel(0, 252, 12)},      // green 6; 4 added unless 0
        {1, 16, 1, 0, 0, false, 0x0020, makePixel(12, 0, 0)},
        {2, 24, 1, 2, 3, false, 0x020103, makePixel(1, 2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.typeWord << " depth " << c.depth);
        PicPicture picture = ofType(c.typeWord, c.depth);
        uint32_t code = colourCode(picture, c.red, c.green, c.blue, c.intensity);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(expectedPixel(picture, code), c.pixel);
    }
}

TEST(PicEncoderColours, LooksUpPaletteIndices) {
    PicPicture x68k = ofType(0, 4);
    x68k.palette.resize(16);
    x68k.palette[3] = {31, 0, 31, true};
    PicPicture generic = ofType(15, 8);
    generic.paletteBits = 3;
    generic.palette.resize(256);
    generic.palette[5] = {7, 1, 0};
    const struct {
        const char* what;
        PicPicture picture;
        uint32_t code;
        PixelWord pixel;
    } cases[] = {
        {"x68000 entry with intensity", x68k, 3, makePixel(252, 4, 252, 3)},
        {"generic 3-bit entry", generic, 5, makePixel(224, 32, 0, 5)},
        {"no palette in the file: grey ramp", ofType(2, 4), 9, makePixel(153, 153, 153, 9)},
        {"no palette at 8 bits: grey ramp", ofType(3, 8), 200, makePixel(200, 200, 200, 200)},
        {"two indices in one code", ofType(0x0021, 16), pairCode(1, 2), 0x0201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expectedPixel(c.picture, c.code), c.pixel);
    }
}

TEST(PicEncoderColours, SplitsPairCodesIntoTwoLines) {
    PicPicture picture = ofType(0x0021, 8);
    picture.width = 4;
    picture.height = 1;
    picture.pixels = {pairCode(1, 2), pairCode(3, 4), pairCode(5, 6), pairCode(7, 8)};
    std::vector<std::vector<PixelWord>> lines = expectedLines(picture);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<int> indices;
    for (const auto& line : lines)
        for (PixelWord p : line) indices.push_back(indexOf(p));
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Entry 1 is the first blue level, entry 8 the second red level.
    EXPECT_EQ(lines[0][0], makePixel(0, 0, 111, 1));
    EXPECT_EQ(lines[1][3], makePixel(95, 0, 0, 8));
    // The top entry has blue 239, not 255.
    std::vector<uint8_t> palette = memoryPalette(picture);
    ASSERT_EQ(palette.size(), 768u);
    EXPECT_EQ(std::vector<uint8_t>(palette.end() - 3, palette.end()), (std::vector<uint8_t>{255, 255, 239}));
}

// --- Damages ---------------------------------------------------------------------

PicDamage damaged(void (*edit)(PicDamage&)) {
    PicDamage damage;
    edit(damage);
    return damage;
}

TEST(PicEncoderDamage, DamagesTheSoundFileAsAsked) {
    PicPicture picture = lettersPicture({"RGBR", "BBBB"});
    const std::vector<uint8_t> sound = encodePic(picture).bytes;
    struct Case {
        const char* what;
        PicDamage damage;
        std::size_t at;                 // where the sound bytes are replaced
        std::vector<uint8_t> replaced;
        long size;                      // size of the damaged file, -1 for the sound size
    };
    const std::vector<Case> cases = {
        {"bad ID", damaged([](PicDamage& d) { d.id = "PIX"; }), 2, {'X'}, -1},
        {"bad separator", damaged([](PicDamage& d) { d.separator = 0x01; }), 4, {0x01}, -1},
        {"cut", damaged([](PicDamage& d) { d.cutAt = 10; }), 0, {}, 10},
        {"cut beyond the end", damaged([](PicDamage& d) { d.cutAt = 1000; }), 0, {}, -1},
        {"last bytes dropped", damaged([](PicDamage& d) { d.dropLast = 3; }), 0, {}, static_cast<long>(sound.size()) - 3},
        {"cut, then dropped", damaged([](PicDamage& d) { d.cutAt = 12, d.dropLast = 2; }), 0, {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> expected = sound;
        std::copy(c.replaced.begin(), c.replaced.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.at));
        if (c.size >= 0) expected.resize(static_cast<std::size_t>(c.size));
        EXPECT_EQ(encodePic(picture, c.damage).bytes, expected);
    }
}

TEST(PicEncoderDamage, FirstLengthAboveOnePaintsColourZeroFirst) {
    PicPicture picture = lettersPicture({"RRR", "RRR"});
    PicDamage damage{.firstLength = 3};
    PicEncoding encoding = encodePic(picture, damage);
    EXPECT_EQ(bitsFrom(encoding.bytes, encoding.dataBit),
              packed("10 00"                          // first length 3
                     "0 00000000 11111111 00000000"   // (2,0) new red
                     "0"                              // no chain
                     "10 01"                          // length 4, to the end
                     "000000"));                      // padding
    const PixelWord red = makePixel(255, 0, 0);
    EXPECT_EQ(expectedLines(picture, damage),
              (std::vector<std::vector<PixelWord>>{{0, 0, red}, {red, red, red}}));
}

TEST(PicEncoderDamage, DepthsWithoutReaderGetOnlyTheFirstLength) {
    const struct {
        uint16_t typeWord, depth;
        std::size_t size;  // header, palette, one byte holding the first length
    } cases[] = {
        {0, 32, 13 + 1},
        {0, 7, 13 + 128 * 2 + 1},
        {15, 7, 13 + 6 + 1 + 128 * 3 + 1},  // paletteBits 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        PicPicture picture = ofType(c.typeWord, c.depth);
        picture.width = 4;
        picture.height = 4;
        picture.pixels.assign(16, 1);
        PicEncoding encoding = encodePic(picture);
        EXPECT_EQ(encoding.bytes.size(), c.size);
        EXPECT_EQ(encoding.bytes.back(), 0x00);
        EXPECT_EQ(encoding.stats.changePoints, 0);
    }
}

TEST(PicEncoderDamage, WritesWidePaletteFieldsAsGiven) {
    // paletteBits 9: the byte says 9 and every field takes 9 bits, which no
    // palette in memory can hold.
    PicPicture picture = ofType(15, 4);
    picture.width = 1;
    picture.height = 1;
    picture.paletteBits = 9;
    picture.palette = {{0, 0xFF, 0}};
    PicEncoding encoding = encodePic(picture);
    EXPECT_EQ(encoding.bytes[19], 9);
    EXPECT_EQ(bitsFrom(encoding.bytes, 20 * 8).substr(0, 27), packed("011111111 000000000 000000000"));
    EXPECT_EQ(encoding.dataBit, (20 + 16 * 27 / 8) * 8u);
    EXPECT_TRUE(memoryPalette(picture).empty());
}

// --- The bundled sample ----------------------------------------------------------

TEST(PicEncoderSample, CommittedSampleIsWhatTheEncoderMakes) {
    PicPicture picture = samplePicture();
    PicEncoding encoding = encodePic(picture);
    std::string committed = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    EXPECT_EQ(committed, std::string(encoding.bytes.begin(), encoding.bytes.end()))
        << "regenerate with the tovix_make_sample target";
    EXPECT_LT(encoding.bytes.size(), 60u * 1024);
    EXPECT_EQ(picture.comment, "/MM/AUtovix/XSN/:Tovix sample");
    EXPECT_GT(encoding.stats.chainSteps, encoding.stats.changePoints);
    EXPECT_GT(encoding.stats.cacheHits, 0);
}

}  // namespace
