// The analog palette and the resident palette block: finding the block in the DOS
// memory chain, the levels and brightness written to the ports and to the block.
#include "pc98/pc98_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "support/pc98_support.h"

namespace {

// Checks the palette code against a simulated machine: the tests write DOS memory blocks into its
// memory, call the palette functions, then compare its recorded port writes, palette entries and
// memory bytes with expected values. The search test runs a table of block chains through
// findPaletteBlock. The later tests load a palette with known levels, in some cases change the
// brightness afterwards, and let paletteEvents work out the expected writes separately. The
// machine is shared state, so it is reset around each test and again between cases.
class Pc98Palette : public ::testing::Test {
protected:
    void SetUp() override { resetPc98Machine(); }
    void TearDown() override { resetPc98Machine(); }
};

using Pc98PaletteBlock = Pc98Palette;

// Lays out a chain from 0x1000: a program's block, then the given blocks.
struct BlockCase {
    const char* what;
    // Runs after the machine has been reset, so the blocks of one case cannot leak into the next.
    std::function<void()> layOut;
    std::optional<uint16_t> found;  // the data segment of the block found
};

TEST_F(Pc98PaletteBlock, FoundOnlyInAnOwnedBlockWithTheExactTag) {
    const std::string tag = paletteTag();
    const BlockCase cases[] = {
        {"no chain at all", [] {}, std::nullopt},
        {"a chain without the tag",
         [] {
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'M', 0x0008, 0x0010, "COMMAND");
             putMemoryBlock(0x1011, 'Z', 0x0000, 0x8000);
         },
         std::nullopt},
        {"an owned block inside the chain",
         [&] {
             // The next header sits at header + 1 + size, in paragraphs: 0x1000 + 1 + 0x10 =
             // 0x1011, then 0x1011 + 1 + 4 = 0x1016. A changed size must move the headers behind
             // it.
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'M', 0x0008, 0x0010);
             putMemoryBlock(0x1011, 'M', 0x1012, 0x0004, tag);
             putMemoryBlock(0x1016, 'Z', 0x0000, 0x8000);
         },
         0x1012},
        {"the last block is tested before the chain ends",
         [&] {
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'M', 0x0008, 0x0010);
             // 'Z' marks the last block. A walk that stopped on the mark before looking at the tag
             // would miss this one.
             putMemoryBlock(0x1011, 'Z', 0x1012, 0x0004, tag);
         },
         0x1012},
        {"a free tagged block is passed over",
         [&] {
             setFirstMemoryBlock(0x1000);
             // Owner 0 means a free block, whose old contents may still hold the tag. The search
             // has to go on to 0x1005, whose data starts at 0x1006.
             putMemoryBlock(0x1000, 'M', 0x0000, 0x0004, tag);
             putMemoryBlock(0x1005, 'M', 0x2000, 0x0004, tag);
             putMemoryBlock(0x100A, 'Z', 0x0000, 0x0100);
         },
         0x1006},
        {"a free tagged block alone",
         [&] {
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'Z', 0x0000, 0x0004, tag);
         },
         std::nullopt},
        {"the tag with more characters before its zero",
         [] {
             setFirstMemoryBlock(0x1000);
             // The length 11 takes in the closing zero after ten characters. Comparing just the
             // nine letters of the tag would wrongly accept this text.
             putMemoryBlock(0x1000, 'Z', 0x0040, 0x0004, std::string("pal98 grbx", 11));
         },
         std::nullopt},
        {"a shorter text",
         [] {
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'Z', 0x0040, 0x0004, std::string("pal98 gr", 9));
         },
         std::nullopt},
        {"letters in another case",
         [] {
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'Z', 0x0040, 0x0004, std::string("PAL98 GRB", 10));
         },
         std::nullopt},
        {"a damaged block ends the walk",
         [&] {
             setFirstMemoryBlock(0x1000);
             putMemoryBlock(0x1000, 'M', 0x0008, 0x0010);
             // The mark is neither 'M' nor 'Z', so the size cannot be relied on. The tagged block
             // behind it must stay unfound.
             putMemoryBlock(0x1011, 'X', 0x0008, 0x0004);
             putMemoryBlock(0x1016, 'Z', 0x1017, 0x0004, tag);
         },
         std::nullopt},
        {"a chain that runs past the memory",
         [&] {
             setFirstMemoryBlock(0x9000);
             // The next header would be at 0x9000 + 1 + 0x1000 = 0xA001, above the 640 KB of
             // conventional memory that end at 0xA000.
             putMemoryBlock(0x9000, 'M', 0x0008, 0x1000);
         },
         std::nullopt},
        {"a size that leaves the segments",
         [&] {
             setFirstMemoryBlock(0x1000);
             // 0x1000 + 1 + 0xFFFF is 0x11000. Cut to 16 bits that is 0x1000 again, so a wrapping
             // sum would walk the same block forever.
             putMemoryBlock(0x1000, 'M', 0x0008, 0xFFFF);
         },
         std::nullopt},
        {"a first block at the last segment", [] { setFirstMemoryBlock(0xFFFF); }, std::nullopt},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetPc98Machine();
        c.layOut();
        std::optional<FarAddress> block = findPaletteBlock();
        // Must be an ASSERT: once both sides agree, a found block guarantees that c.found can be
        // dereferenced below.
        ASSERT_EQ(block.has_value(), c.found.has_value());
        if (block) {
            EXPECT_EQ(*block, (FarAddress{*c.found, 0}));
        }
    }
}

// A palette whose components run through the edges of the four-bit levels.
struct ComponentCase {
    uint8_t component;
    // The upper four bits of the component: 31 gives 1 and 32 gives 2, so rounding instead of
    // cutting would show.
    uint8_t level;
};
constexpr ComponentCase kComponents[] = {
    {0, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {127, 7}, {128, 8}, {240, 15}, {255, 15},
};
constexpr int kComponentCount = sizeof kComponents / sizeof kComponents[0];

// Entry i takes red, green and blue from three different rows of the table.
struct TestPalette {
    uint8_t bytes[48];
    AnalogLevels levels[16];
};

TestPalette makeTestPalette() {
    TestPalette p{};
    for (int i = 0; i < 16; ++i) {
        const ComponentCase& r = kComponents[i % kComponentCount];
        // The offsets 0, 3 and 5 stay different modulo the nine rows, so swapped components are
        // noticed. Entry 8 takes rows 8, 2 and 4: red 255, green 16, blue 32.
        const ComponentCase& g = kComponents[(i + 3) % kComponentCount];
        const ComponentCase& b = kComponents[(i + 5) % kComponentCount];
        p.bytes[3 * i] = r.component;
        p.bytes[3 * i + 1] = g.component;
        p.bytes[3 * i + 2] = b.component;
        // The bytes go red, green, blue, but the levels start with green. Entry 8 becomes {1, 15,
        // 2}.
        p.levels[i] = {g.level, r.level, b.level};
    }
    return p;
}

// Scales first, cutting the fraction, and limits afterwards: 15 at 50% gives 7, and 8 at 200%
// gives 16, held at 15.
uint8_t atPercent(int level, int percent) { return static_cast<uint8_t>(std::min(level * percent / 100, 15)); }

Events paletteEvents(const AnalogLevels* levels, int percent) {
    Events events;
    for (int i = 0; i < 16; ++i) {
        // The entry number has to come before its three levels, since it selects the entry they go
        // to.
        events.push_back(portWriteEvent(kPortPaletteEntry, static_cast<uint8_t>(i)));
        events.push_back(portWriteEvent(kPortPaletteGreen, atPercent(levels[i].green, percent)));
        events.push_back(portWriteEvent(kPortPaletteRed, atPercent(levels[i].red, percent)));
        events.push_back(portWriteEvent(kPortPaletteBlue, atPercent(levels[i].blue, percent)));
    }
    return events;
}

void layOutResidentBlock() {
    setFirstMemoryBlock(0x1000);
    putMemoryBlock(0x1000, 'M', 0x0008, 0x0010);
    // The six filler bytes cover offsets 10 to 15 behind the tag. The block's 4 paragraphs are 64
    // bytes: 16 bytes of head and 16 entries of 3 levels.
    putMemoryBlock(0x1011, 'M', 0x1012, 0x0004, paletteTag() + std::string(6, '\xEE'));
    putMemoryBlock(0x1016, 'Z', 0x0000, 0x8000);
}
constexpr uint16_t kBlockData = 0x1012;

TEST_F(Pc98Palette, LoadWritesTheTopFourBitsAtTheBrightness) {
    const TestPalette p = makeTestPalette();
    for (bool resident : {false, true}) {
        // 0 blanks every entry, and 200 drives levels from 8 up into the limit of 15.
        for (int percent : {100, 50, 0, 200}) {
            SCOPED_TRACE(testing::Message() << (resident ? "with" : "without") << " block, " << percent << "%");
            resetPc98Machine();
            if (resident) layOutResidentBlock();
            loadPalette(p.bytes, percent);
            // Compares the whole record since the reset, so extra or reordered port writes fail
            // too.
            EXPECT_EQ(pc98Machine().record, paletteEvents(p.levels, percent));
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(pc98Machine().palette[i],
                          (AnalogLevels{atPercent(p.levels[i].green, percent), atPercent(p.levels[i].red, percent),
                                        atPercent(p.levels[i].blue, percent)}));
            }
            if (!resident) continue;
            // The block keeps the levels at full brightness and the brightness given.
            EXPECT_EQ(peekByte(kBlockData, 10), percent);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(peekByte(kBlockData, static_cast<uint16_t>(16 + 3 * i)), p.levels[i].green);
                EXPECT_EQ(peekByte(kBlockData, static_cast<uint16_t>(17 + 3 * i)), p.levels[i].red);
                EXPECT_EQ(peekByte(kBlockData, static_cast<uint16_t>(18 + 3 * i)), p.levels[i].blue);
            }
            // Just the brightness at offset 10 may change in this stretch; the filler shows a
            // write that spills over.
            for (uint16_t unused = 11; unused < 16; ++unused) EXPECT_EQ(peekByte(kBlockData, unused), 0xEE);
        }
    }
}

TEST_F(Pc98Palette, BrightnessWithoutTheBlockLeavesTheHardwareAlone) {
    const TestPalette p = makeTestPalette();
    loadPalette(p.bytes, 100);
    const std::size_t mark = pc98Machine().record.size();
    setBrightness(50);
    EXPECT_EQ(recordSince(mark), Events{});
    // Entry 8 would read {0, 7, 1} at 50%, so unchanged levels prove that no dimming took place.
    EXPECT_EQ(pc98Machine().palette[8], p.levels[8]);
}

TEST_F(Pc98Palette, BrightnessReappliesTheLevelsKeptInTheBlock) {
    layOutResidentBlock();
    const TestPalette p = makeTestPalette();
    loadPalette(p.bytes, 100);
    // The resident program may change the kept levels meanwhile; a level beyond four
    // bits is held at 15.
    AnalogLevels kept[16];
    std::copy(p.levels, p.levels + 16, kept);
    // 0x3F tells the order of the steps: 63 at 50% is 31, held at 15. Limiting before scaling
    // would give 7.
    kept[3] = {15, 1, 0x3F};
    // Entry 3 starts at offset 16 + 9 = 25, with green, red and blue in that order.
    pokeByte(kBlockData, 16 + 3 * 3, 15);
    pokeByte(kBlockData, 17 + 3 * 3, 1);
    pokeByte(kBlockData, 18 + 3 * 3, 0x3F);
    const std::size_t mark = pc98Machine().record.size();

    setBrightness(50);
    EXPECT_EQ(recordSince(mark), paletteEvents(kept, 50));
    EXPECT_EQ(pc98Machine().palette[3], (AnalogLevels{7, 0, 15}));
    EXPECT_EQ(peekByte(kBlockData, 10), 50);
    // Storing the dimmed 7 here would make the next brightness change work on an already reduced
    // level.
    EXPECT_EQ(peekByte(kBlockData, 16 + 3 * 3), 15);  // the block keeps full brightness
}

}  // namespace
