// The colour readers of each coding and the 128-slot colour cache with its
// recency list.
#include "pic/colour_readers.h"

#include <algorithm>
#include <list>

#include "pic/pic_fixture.h"

namespace {

// Supplies pictures whose first colour code is already in the reader, so a test can call the
// chosen colour reader directly, without running the line decoder.
class PicColour : public PicTestBase {
protected:
    // Opens a picture of the type and depth whose data is the bits, and sets up the
    // cache and the reader as decoding does.
    OpenedPicture openReader(uint16_t typeWord, uint16_t depth, const std::string& header,
                                         const std::string& bits, int traceLevel = 0) {
        BitWriter data;
        data.code(bits);
        data.code("1010");  // a marker right after the code
        // The header argument must have exactly the length that the type and depth call for. A
        // palette that is too short or too long would shift the bits under test.
        auto picture = open(picHeader("", typeWord, depth, 4, 4) + header + data.bytes(), "test.pic", traceLevel);
        if (!picture) return picture;
        // A failed cache or a null reader gives an empty picture, so the caller's ASSERT_TRUE
        // stops the test before it calls through a null pointer.
        if (!initColourCache(*picture) || picture->reader.read == nullptr) return OpenedPicture{};
        return picture;
    }
};

TEST_F(PicColour, ReadsEachColourCoding) {
    // Machine 0 palette of 16 entries: entry 3 is green 1, red 2, blue 3, intensity 0.
    std::string palette4 = std::string(6, '\0') + be16(0x0886) + std::string(24, '\0');
    struct Case {
        const char* what;
        uint16_t typeWord, depth;
        std::string header;  // bytes between the header words and the picture data
        const char* bits;
        PixelWord expected;
    };
    // Codes deeper than 8 bits start with a 0 that announces a new colour; palette codes have no
    // such bit. Five-bit channels are scaled by 8, and a set intensity bit adds 4 to each: 31
    // gives 252 and 0 gives 4. For machine 1 the lowest green bit adds that 4 to red and blue only
    // where they are not 0, so blue 1 gives 12 while red 0 stays 0. A 12-bit channel repeats its
    // nibble, F to FF.
    const Case cases[] = {
        {"12-bit", 0x0000, 12, "", "0 1111 0001 1000", 0x0088FF11},
        {"15-bit", 0x0000, 15, "", "0 00001 00010 00011", makePixel(16, 8, 24)},
        {"16-bit with intensity", 0x0000, 16, "", "0 11111 00000 11111 1", makePixel(4, 252, 252)},
        {"16-bit without intensity", 0x0000, 16, "", "0 11111 00000 11111 0", makePixel(0, 248, 248)},
        {"24-bit", 0x0000, 24, "", "0 00010010 00110100 01010110", makePixel(0x34, 0x12, 0x56)},
        {"Macintosh 16-bit skips a bit", 0x0003, 16, "", "0 1 00001 00010 00011", makePixel(8, 16, 24)},
        {"Macintosh 15-bit", 0x0003, 15, "", "0 00001 00010 00011", makePixel(8, 16, 24)},
        {"Macintosh 24-bit reads as 24-bit", 0x0003, 24, "", "0 00000001 00000010 00000011", makePixel(2, 1, 3)},
        {"machine 1 red 0", 0x0001, 16, "", "0 000001 00000 00001", makePixel(0, 4, 12)},
        {"machine 1 red 1", 0x0001, 16, "", "0 111111 00001 00000", makePixel(12, 252, 0)},
        {"machine 1 15-bit", 0x0001, 15, "", "0 00001 00010 00011", makePixel(16, 8, 24)},
        {"two pixels per code", 0x0021, 16, "", "0 0000001000000001", 0x00000201},
        {"4-bit palette", 0x0000, 4, palette4, "0011", makePixel(16, 8, 24, 3)},
        {"4-bit without palette", 0x0002, 4, "", "0011", makePixel(51, 51, 51, 3)},
        {"8-bit without palette", 0x0003, 8, "", "11001000", makePixel(200, 200, 200, 200)},
        {"unknown machine", 0x0009, 24, "", "0 00000001 00000010 00000011", makePixel(2, 1, 3)},
    };
    for (const Case& c : cases) {
        auto picture = openReader(c.typeWord, c.depth, c.header, c.bits);
        ASSERT_TRUE(picture) << c.what;
        EXPECT_EQ(picture->reader.read(*picture), c.expected) << c.what;
        // The marker reads as 0xA only if the reader stopped exactly at the end of its code; one
        // bit more or less would shift it.
        EXPECT_EQ(getBits(picture->in, 4), 0xAu) << c.what << ": bits consumed";
    }
}

TEST_F(PicColour, ChoosesTheReaderByDepthAndMachine) {
    struct Case {
        uint16_t typeWord, depth;
        ColourReader reader;
        int16_t depthAfter;
    };
    // The high byte of the type word does not affect the choice: 0x0021, 0x0121 and 0xFF21 all
    // give readP8va, which also sets the depth to 8 whatever the header said. The Macintosh reader
    // serves only 15 and 16 bits; at 12 bits the common reader is taken.
    const Case cases[] = {
        {0x0000, 4, readP4, 4},      {0x0000, 8, readP8, 8},       {0x0000, 12, readP12, 12},
        {0x0000, 15, readP15, 15},   {0x0000, 16, readP16, 16},    {0x0000, 24, readP24, 24},
        {0x0001, 16, readP16m1, 16}, {0x0011, 16, readP16m1, 16},  {0x0021, 24, readP8va, 8},
        {0x0001, 24, readP24, 24},   {0x0003, 15, readPmac, 15},   {0x0003, 16, readPmac, 16},
        {0x0003, 12, readP12, 12},   {0x0002, 16, readP16, 16},    {0x000F, 24, readP24, 24},
        {0x0121, 8, readP8va, 8},    {0xFF21, 16, readP8va, 8},
    };
    for (const Case& c : cases) {
        // Two bytes for each of the 2^depth entries: 32 bytes at depth 4, 512 at depth 8.
        std::string palette = c.typeWord == 0 && c.depth <= 8 ? std::string(2u << c.depth, '\0') : "";
        std::string extension = c.typeWord == 0x000F ? std::string(6, '\0') : "";
        auto picture = open(picHeader("", c.typeWord, c.depth, 6, 2) + extension + palette);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->reader.read, c.reader) << std::hex << c.typeWord << std::dec << " " << c.depth;
        EXPECT_EQ(picture->depth, c.depthAfter);
        ASSERT_EQ(prepareDecoding(*picture), PicResult::ok);
        // Checked both ways: the line splitter is present for the reader whose code holds two
        // pixels and absent for the others.
        EXPECT_EQ(static_cast<bool>(picture->decoder.splitLine), c.reader == readP8va);
    }
}

TEST_F(PicColour, GivesUpPicturesWithoutAReaderOrACache) {
    // A depth without a colour reader and a colour cache that cannot be had: the
    // decoding is not even begun, and the program ends the run on either result.
    struct Case {
        const char* what;
        uint16_t depth;
        bool (*allocation)(uint16_t count, uint16_t size);
        PicResult result;
        const char* message;
    };
    // Refuses only the request for the cache itself, 128 slots of 8 bytes, so other allocations
    // still succeed and the failure can come from nowhere else.
    auto noCache = [](uint16_t count, uint16_t size) { return !(count == kCacheSlots && size == 8); };
    const Case cases[] = {
        {"32 bits", 32, nullptr, PicResult::badDepth,
         "このプログラム作成時には、32bit色は仕様が決定していないので存在していません\n"},
        {"7 bits", 7, nullptr, PicResult::badDepth, "4,8,12,15,16,24,32ビット色以外のPICはないはずです\n"},
        {"0 bits", 0, nullptr, PicResult::badDepth, "4,8,12,15,16,24,32ビット色以外のPICはないはずです\n"},
        {"a negative depth", 0x8010, nullptr, PicResult::badDepth,
         "4,8,12,15,16,24,32ビット色以外のPICはないはずです\n"},
        {"no colour cache", 16, noCache, PicResult::noFixedMemory, "必要なメモリ(128*8)を確保できないよお(T^T)\n"},
    };
    for (const Case& c : cases) {
        // Type 0x0002 has no palette, so the 0xFF bytes follow the header directly and the first
        // of them shows later whether decoding consumed anything.
        auto picture = open(picHeader("", 0x0002, c.depth, 4, 4) + std::string(8, '\xFF'));
        ASSERT_TRUE(picture) << c.what;
        output->clear();
        // Set only after the picture is open, so the filter cannot disturb the opening.
        setAllocationFilter(c.allocation);
        LineSink sink;
        // EXPECT, not ASSERT: a mismatch must not leave the test before the filter is taken off
        // again.
        EXPECT_EQ(decode(*picture, sink), c.result) << c.what;
        setAllocationFilter(nullptr);
        EXPECT_EQ(printed(), toCp932(c.message)) << c.what;
        EXPECT_TRUE(sink.lines.empty()) << c.what;
        EXPECT_EQ(getByte(picture->in), 0xFF) << c.what << ": no picture data was read";
        // Nothing more comes of the picture, and nothing more is told.
        output->clear();
        // Starts as ok so that the check below proves decodeNextLine stored the earlier result
        // again.
        PicResult again = PicResult::ok;
        EXPECT_EQ(decodeNextLine(*picture, again), nullptr) << c.what;
        EXPECT_EQ(again, c.result) << c.what;
        EXPECT_EQ(printed(), "") << c.what;
    }
}

TEST_F(PicColour, FirstCodeNamingASlotGetsColourZero) {
    // A reference to slot 5, then a new colour.
    auto picture = openReader(0x0000, 24, "", "1 0000101  0 00000001 00000010 00000011");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->reader.read(*picture), 0u);
    EXPECT_EQ(picture->decoder.cacheHead, 5);
    PixelWord fresh = picture->reader.read(*picture);
    EXPECT_EQ(fresh, makePixel(2, 1, 3));
    // Slot 1 was the least recent at the start, and moving slot 5 to the front leaves it so. The
    // head's next names the least recent slot, which is the one a new colour takes.
    EXPECT_EQ(picture->decoder.cacheHead, 1);  // the old head's next
    EXPECT_EQ(picture->decoder.cache[1].colour, fresh);
}

TEST_F(PicColour, UsingASlotMovesItToTheFront) {
    PicImage picture;
    initColourCache(picture);
    cacheInsert(picture, 111);
    cacheInsert(picture, 222);
    EXPECT_EQ(picture.decoder.cacheHead, 2);
    EXPECT_EQ(picture.decoder.cache[2].prev, 1);
    // Slot 1 is relinked in front of slot 2, so its prev, the next older slot, becomes 2.
    EXPECT_EQ(cacheUse(picture, 1), 111u);
    EXPECT_EQ(picture.decoder.cacheHead, 1);
    EXPECT_EQ(picture.decoder.cache[1].prev, 2);
    EXPECT_EQ(cacheUse(picture, 1), 111u);  // the head itself
    EXPECT_EQ(picture.decoder.cacheHead, 1);
}

TEST_F(PicColour, NewColoursFillTheSlotsInTurn) {
    PicImage picture;
    initColourCache(picture);
    std::vector<int> slots;
    for (PixelWord c = 1; c <= 129; ++c) {
        cacheInsert(picture, c);
        slots.push_back(picture.decoder.cacheHead);
    }
    for (int i = 0; i < 127; ++i) EXPECT_EQ(slots[i], i + 1);
    // Slot 0 is the head at the start and therefore the last to be reused: colour 128 lands there,
    // and colour 129 overwrites colour 1 in slot 1.
    EXPECT_EQ(slots[127], 0);
    EXPECT_EQ(slots[128], 1);
    EXPECT_EQ(picture.decoder.cache[1].colour, 129u);
    EXPECT_EQ(picture.decoder.cache[0].colour, 128u);
}

TEST_F(PicColour, CacheKeepsTheRecencyOrder) {
    // A long mixed run of insertions and uses against a plain list of slots, most
    // recent first.
    PicImage picture;
    initColourCache(picture);
    // At the start slot 0 is the head and slot 1 the least recent: 0, 127, 126, ..., 1.
    std::list<uint16_t> order{0};
    for (uint16_t i = 127; i >= 1; --i) order.push_back(i);
    // Slots not yet written hold colour 0, as in a fresh cache.
    std::vector<PixelWord> colours(128, 0);
    // A fixed seed makes the sequence the same on every run, so a failing step can be repeated.
    uint32_t seed = 12345;
    for (int step = 0; step < 5000; ++step) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 3 == 0) {
            PixelWord colour = seed;
            // The model's last slot is the one cacheInsert must choose to overwrite.
            uint16_t slot = order.back();
            order.pop_back();
            order.push_front(slot);
            colours[slot] = colour;
            cacheInsert(picture, colour);
            ASSERT_EQ(picture.decoder.cacheHead, slot);
        } else {
            uint16_t slot = static_cast<uint16_t>((seed >> 8) % 128);
            // The slot may already be at the front; removing and reinserting it then changes
            // nothing, which also exercises cacheUse on the head.
            order.remove(slot);
            order.push_front(slot);
            ASSERT_EQ(cacheUse(picture, slot), colours[slot]);
        }
    }
    uint16_t at = static_cast<uint16_t>(picture.decoder.cacheHead);
    for (uint16_t expected : order) {
        ASSERT_EQ(at, expected);
        // Each next link must undo the prev link. For the oldest slot this checks that the ring
        // closes, with the head's next leading back to it.
        EXPECT_EQ(picture.decoder.cache[picture.decoder.cache[at].prev].next, at);
        at = picture.decoder.cache[at].prev;
    }
}

TEST_F(PicColour, TracesColoursAtLevelTwo) {
    // The second code names slot 1, where the first new colour was stored. The trace prints blue,
    // green, red, so green 255 and blue 1 appear as 01ff00.
    auto picture = openReader(0x0000, 24, "", "0 11111111 00000000 00000001  1 0000001", 2);
    ASSERT_TRUE(picture);
    picture->reader.read(*picture);
    picture->reader.read(*picture);
    EXPECT_EQ(printed(), "P24[01ff00]\np[01ff00]\n");
}

}  // namespace
