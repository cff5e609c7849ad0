// The encoder's parts against the decoder's: the bit stream and run lengths read back
// by the bit reader, the cache model moved as the decoder's cache moves, the chain
// search on pictures whose best chain is known, and the comment keys read back.
#include <gtest/gtest.h>

#include <random>

#include "encoder/bit_writer.h"
#include "encoder/chain_search.h"
#include "encoder/colour_cache_model.h"
#include "encoder/decoded_picture.h"
#include "encoder/encode_pic.h"
#include "pic/bit_reader.h"
#include "pic/colour_readers.h"
#include "support/memory_stream.h"

namespace {

// A bit reader over bytes in memory, as the decoder has it: its buffer from the
// decoder's own startReader, with the zero bytes a refill keeps after the file's.
struct MemoryReader {
    MemoryStream stream;
    BitReader in;
    explicit MemoryReader(const std::vector<uint8_t>& data) : stream(data) {
        // A failure here is recorded and the constructor goes on, since gtest's ASSERT macros
        // return from the function and cannot be used in a constructor.
        EXPECT_TRUE(startReader(in, 4096));
        in.source = fileSource(*stream.file);
    }
};

TEST(EncoderBits, FieldsAndRunLengthsReadBackThroughTheDecodersReader) {
    // Lengths at the edges of the code's sizes: n value bits cover 2^n - 1 to 2^(n+1) - 2, so 6 is
    // the last of two bits and 7 the first of three, 254 the last of seven and 255 the first of
    // eight. 0x7FFFFFFF and 0xFFFFFFFE are the first and last of 31 bits.
    const uint32_t lengths[] = {1, 2, 3, 6, 7, 14, 15, 254, 255, 65535, 1000000, 0x7FFFFFFF, 0xFFFFFFFE};
    PicBitStream out;
    for (uint32_t length : lengths) {
        // The marker 101 before each length shows a length read too far or too short, and its odd
        // width makes codes start at odd and even bit offsets alike.
        out.put(0x5, 3);
        putRunLength(out, length);
    }
    out.put(0xABCDEF, 24);
    MemoryReader reader(out.finish());
    for (uint32_t length : lengths) {
        EXPECT_EQ(getBits(reader.in, 3), 0x5u);
        EXPECT_EQ(getLength(reader.in), length);
    }
    EXPECT_EQ(getBits(reader.in, 24), 0xABCDEFu);
    EXPECT_EQ(reader.in.overruns, 0);
}

TEST(EncoderBits, LengthCodesTakeTwoBitsAValueBit) {
    EXPECT_EQ(lengthCodeBits(1), 2);
    EXPECT_EQ(lengthCodeBits(2), 2);
    EXPECT_EQ(lengthCodeBits(3), 4);
    EXPECT_EQ(lengthCodeBits(6), 4);
    EXPECT_EQ(lengthCodeBits(7), 6);
    EXPECT_EQ(lengthCodeBits(0xFFFFFFFE), 62);
}

// The most recent slot holding the code, or -1, found as the encoder finds it.
int slotOf(const ColourCacheModel& model, uint32_t code) {
    // A place is a position in the order of use, not a slot number, so slotAt() has to translate
    // it. A negative place means that no slot holds the code and must not be passed on.
    int place = model.place(code);
    return place < 0 ? -1 : model.slotAt(place);
}

// Both caches take the same step for each code: a hit names the slot to the decoder, which must
// give the code back, and a miss puts the code into both.
TEST(ColourCacheModel, MovesAsTheDecodersCacheDoes) {
    PicImage picture;
    ASSERT_TRUE(initColourCache(picture));
    ColourCacheModel model;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        uint32_t code = random() % 300;  // more colours than slots, and repeats
        int place = model.place(code);
        if (place >= 0) {
            // The slot is read before useAt() moves the entry, as the same place may stand for
            // another slot afterwards.
            EXPECT_EQ(cacheUse(picture, static_cast<uint16_t>(model.slotAt(place))), code);
            model.useAt(place);
        } else {
            cacheInsert(picture, code);
            model.insert(code);
        }
        // Once the heads part, later steps may fail only as a consequence, so the test stops at
        // the first.
        ASSERT_EQ(model.head(), picture.decoder.cacheHead);
    }
    // Every slot once in the order, with the code the decoder's slot holds.
    std::vector<bool> seen(ColourCacheModel::kSlots, false);
    for (int k = 0; k < ColourCacheModel::kSlots; ++k) {
        int slot = model.slotAt(k);
        // There are as many places as slots, so a walk without a repeat has met every slot.
        ASSERT_FALSE(seen[static_cast<std::size_t>(slot)]);
        seen[static_cast<std::size_t>(slot)] = true;
        EXPECT_EQ(model.codeAt(k), picture.decoder.cache[slot].colour);
    }
}

TEST(ColourCacheModel, TakesTheMostRecentOfCopies) {
    ColourCacheModel model;
    // Every slot starts black: the head, slot 0, is the most recent of them.
    EXPECT_EQ(slotOf(model, 0), 0);
    // insert() does not look for a code already held: the black put in below fills slot 2 although
    // slot 0 still holds black.
    int filled = model.insert(5);
    EXPECT_EQ(filled, 1);  // next of the head
    model.insert(0);       // a second black, now the most recent
    EXPECT_EQ(slotOf(model, 0), 2);
    EXPECT_EQ(slotOf(model, 5), 1);
    EXPECT_EQ(slotOf(model, 6), -1);
}

// A picture of codes from rows of letters; '.' is colour 0.
struct CodeRows {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> codes;
    explicit CodeRows(const std::vector<std::string>& rows) {
        height = static_cast<int>(rows.size());
        // The first row sets the width, so there must be at least one row and all must be equally
        // long; a shorter one would shift the pixels after it.
        width = static_cast<int>(rows[0].size());
        for (const std::string& row : rows)
            for (char c : row) codes.push_back(c == '.' ? 0u : static_cast<uint32_t>(c));
    }
};

struct ChainCase {
    const char* what;
    std::vector<std::string> rows;
    int x, y;                       // the change point
    // Each step is the shift in columns from one line to the next, positive to the right; an empty
    // list means no chain. In the case of every step code, 1, 2, -1, -2, 0 leads through columns
    // 0, 1, 3, 2, 0, 0.
    std::vector<int8_t> steps;      // the chain expected
};

TEST(ChainSearch, FindsTheChainThatSavesMost) {
    // In the branch case the left arm passes columns 2 and 1 and then ends, while the right one
    // goes on through 4, 5, 5, 5 and is the one expected. In the case with nothing below, one more
    // edge after a blank line is not enough for a chain.
    const ChainCase cases[] = {
        {"straight down to the last line",
         {"..a...", "..a...", "..a...", "..a..."}, 2, 0, {0, 0, 0}},
        {"every step code",
         {"a.........", ".a........", "...a......", "..a.......", "a.........", "a........."}, 0, 0, {1, 2, -1, -2, 0}},
        {"across a line that needs no mark",
         {"..aaa", "..aaa", ".aaaa", "..aaa", "..aaa"}, 2, 0, {0, -1, 1, 0}},
        {"the branch with more edges",
         {"...a....", "..a.a...", ".a...a..", ".....a..", ".....a.."}, 3, 0, {1, 1, 0, 0}},
        {"nothing below",
         {"..a.", "....", "..a."}, 2, 0, {}},
        {"the last line has no chain",
         {"....", "..a."}, 2, 1, {}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        CodeRows picture(c.rows);
        std::vector<uint8_t> marks(picture.codes.size(), 0);
        ChainSearch search(picture.width, picture.height, picture.codes.data(), marks.data(), 11);
        EXPECT_EQ(search.find(c.x, c.y), c.steps);
    }
}

TEST(ChainSearch, PassesThroughMarksOfAnEarlierChainWithoutGainingFromThem) {
    CodeRows picture({"a...", "a...", "a...", "a..."});
    // The search works on this array itself: markChain() writes into it and the second find()
    // takes account of what it holds, so the array must outlive the search.
    std::vector<uint8_t> marks(picture.codes.size(), 0);
    ChainSearch search(picture.width, picture.height, picture.codes.data(), marks.data(), 11);
    std::vector<int8_t> steps = search.find(0, 0);
    ASSERT_EQ(steps, (std::vector<int8_t>{0, 0, 0}));
    search.markChain(0, 0, steps);
    EXPECT_EQ(marks[4], 4);  // code 4: the pixel straight above
    EXPECT_EQ(marks[12], 4);
    // The same edges again: all reached, so a second chain saves nothing.
    EXPECT_TRUE(search.find(0, 0).empty());
}

struct CommentCase {
    const char* what;
    PicMachine machine;
    int depth;
    PicMetadata metadata;
    EncodeProblem problem;
    const char* comment;
};

PicMetadata withAspect(int m, int n) {
    PicMetadata metadata;
    metadata.hasAspect = true;
    metadata.aspectX = m;
    metadata.aspectY = n;
    return metadata;
}
PicMetadata withText(const char* comment, const char* author, int x = 0, int y = 0) {
    PicMetadata metadata;
    metadata.comment = comment;
    metadata.author = author;
    metadata.posX = x;
    metadata.posY = y;
    return metadata;
}

TEST(EncodeComment, KeysWhereTheMachineNeedsThem) {
    // A position key is two numbers of four digits each: 256 and 12 become 02560012, and 10000 no
    // longer fits. Text that itself starts like keys gets the empty list /MM/: in front, so that
    // it is read as text.
    const CommentCase cases[] = {
        {"nothing to say", PicMachine::x68k, 15, PicMetadata{}, EncodeProblem::none, ""},
        {"a comment alone", PicMachine::x68k, 15, withText("hello", ""), EncodeProblem::none, "hello"},
        {"the depth's own aspect", PicMachine::x68k, 15, withAspect(26, 18), EncodeProblem::none, ""},
        {"square pixels at 15 bits", PicMachine::x68k, 15, withAspect(1, 1), EncodeProblem::none, "/MM/XSS/:"},
        {"X68000 pixels at 4 bits", PicMachine::x68k, 4, withAspect(13, 9), EncodeProblem::none, "/MM/XSN/:"},
        {"the 32:25 screen", PicMachine::x68k, 8, withAspect(32, 25), EncodeProblem::none, "/MM/XSN/XFL/:"},
        {"doubled height", PicMachine::x68k, 15, withAspect(1, 2), EncodeProblem::none, "/MM/XSS/MY/:"},
        {"an aspect x68k lacks", PicMachine::x68k, 15, withAspect(3, 2), EncodeProblem::aspectNotOnMachine, ""},
        {"author, position, comment", PicMachine::x68k, 8, withText("text/with/slashes", "KATA", 256, 12),
         EncodeProblem::none, "/MM/AUKATA/XY02560012/:text/with/slashes"},
        {"a position past four digits", PicMachine::x68k, 8, withText("", "", 10000, 0), EncodeProblem::positionTooLarge, ""},
        {"a comment that looks like keys", PicMachine::x68k, 15, withText("/MM/XSS/:x", ""), EncodeProblem::none,
         "/MM/:/MM/XSS/:x"},
        {"a comment that looks like mfged", PicMachine::generic, 24, withText("/mfged5/00010002", ""),
         EncodeProblem::none, "/MM/:/mfged5/00010002"},
        {"generic keeps aspect and position in the header", PicMachine::generic, 24, withAspect(3, 2),
         EncodeProblem::none, ""},
        {"generic author", PicMachine::generic, 8, withText("c", "me"), EncodeProblem::none, "/MM/AUme/:c"},
        {"generic aspect too large", PicMachine::generic, 24, withAspect(256, 1), EncodeProblem::aspectTooLarge, ""},
        {"author of 19 bytes", PicMachine::x68k, 15, withText("", "ABCDEFGHIJKLMNOPQRS"), EncodeProblem::authorTooLong, ""},
        {"author with a slash", PicMachine::x68k, 15, withText("", "a/b"), EncodeProblem::authorBadCharacter, ""},
        {"comment with the end byte", PicMachine::x68k, 15, withText("a\x1A", ""), EncodeProblem::commentBadCharacter, ""},
        {"comment too long", PicMachine::x68k, 15, withText(std::string(4095, 'c').c_str(), ""), EncodeProblem::commentTooLong, ""},
    };
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string comment;
        ASSERT_EQ(composeComment(c.machine, c.depth, c.metadata, comment), c.problem);
        if (c.problem == EncodeProblem::none) {
            EXPECT_EQ(comment, c.comment);
        }
    }
}

TEST(EncodeComment, TheDecoderReadsTheMetadataBack) {
    EncoderPicture picture;
    picture.machine = PicMachine::x68k;
    picture.depth = 15;
    picture.width = 2;
    picture.height = 1;
    picture.codes = {0, 0x7FFF};
    // Two-byte Shift-JIS characters. The author's second bytes, 0x4A and 0x5E, lie in the ASCII
    // range and still have to pass the check of the author's characters.
    PicMetadata metadata = withText("\x82\xB1\x82\xF1", "\x83\x4A\x83\x5E", 12, 34);  // こん, カタ
    metadata.hasAspect = true;
    metadata.aspectX = 1;
    metadata.aspectY = 1;
    std::vector<uint8_t> file;
    ASSERT_EQ(encodePic(picture, metadata, file), EncodeProblem::none);
    DecodedPicture back = decodePicBytes(file);
    ASSERT_EQ(back.result, PicResult::ok);
    // Aspect, author and position travel as keys in front of the text on this machine, so the
    // comment must come back without them.
    EXPECT_EQ(back.shownComment, metadata.comment);
    EXPECT_EQ(back.author, metadata.author);
    EXPECT_EQ(back.posX, 12);
    EXPECT_EQ(back.posY, 34);
    EXPECT_EQ(back.aspectX, 1);
    EXPECT_EQ(back.aspectY, 1);

    picture.machine = PicMachine::generic;
    metadata.aspectX = 3;
    metadata.aspectY = 2;
    metadata.posX = 30000;
    // The same vector takes the second file. Were the new bytes added behind the old, the decoder
    // would read the first picture again and the type word below would not match.
    ASSERT_EQ(encodePic(picture, metadata, file), EncodeProblem::none);
    back = decodePicBytes(file);
    ASSERT_EQ(back.result, PicResult::ok);
    EXPECT_EQ(back.typeWord, 0x000F);
    EXPECT_EQ(back.aspectX, 3);
    EXPECT_EQ(back.aspectY, 2);
    EXPECT_EQ(back.posX, 30000);
    EXPECT_EQ(back.author, metadata.author);
}

TEST(EncodePic, RefusesWhatNoPicHolds) {
    EncoderPicture picture;
    picture.depth = 24;
    picture.width = 1;
    picture.height = 1;
    picture.codes = {0};
    std::vector<uint8_t> file;
    EXPECT_EQ(encodePic(picture, PicMetadata{}, file), EncodeProblem::depthNotOnMachine);  // x68k has no 24 bits
    picture.machine = PicMachine::generic;
    // The codes still hold a single pixel, so the size has to be refused before the codes are read
    // by it.
    picture.width = 16384;
    EXPECT_EQ(encodePic(picture, PicMetadata{}, file), EncodeProblem::badSize);
    EXPECT_TRUE(file.empty());
}

}  // namespace
