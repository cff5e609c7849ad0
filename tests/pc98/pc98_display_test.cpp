// The PC-9801 display: plane bits of a line, the two banks, the palette at open, the
// key loop, and what it draws on a terminal.
#include "pc98/pc98_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "base/output_files.h"
#include "cli/program_events.h"
#include "pc98/pc98_palette.h"
#include "platform/terminal_view.h"
#include "support/pc98_support.h"
#include "support/run_program.h"

namespace {

constexpr uint8_t kOldContent = 0xA5;  // what the graphics memory held before the picture

// A colour number for every pixel, different from line to line, with bits 4 to 7
// set as often as the low ones.
uint8_t colourAt(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<uint8_t>(h >> 24);
}

// Byte `index` of a plane line that holds picture line y drawn `drawn` pixels wide.
uint8_t expectedPlaneByte(int plane, int index, int y, int drawn) {
    uint8_t byte = 0;
    for (int k = 0; k < 8; ++k) {
        int x = index * 8 + k;
        if (x < drawn && ((colourAt(x, y) >> plane) & 1)) byte |= static_cast<uint8_t>(0x80 >> k);
    }
    return byte;
}

std::vector<PixelWord> pictureLine(int y, int width) {
    std::vector<PixelWord> line(static_cast<std::size_t>(std::max(width, 1)));
    for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = makePixel(0x11, 0x22, 0x33, colourAt(x, y));
    return line;
}

void fillGraphics(uint8_t value) {
    for (int bank = 0; bank < kBankCount; ++bank) {
        outPort(kPortDrawBank, static_cast<uint8_t>(bank));
        for (uint16_t segment : kPlaneSegments) {
            for (int i = 0; i < kPlaneBytes; ++i) pokeByte(segment, static_cast<uint16_t>(i), value);
        }
    }
    outPort(kPortDrawBank, 0);
}

// Picture line `line` is at `screenLine` of the bank (drawn `drawn` pixels wide), or
// the old content is when line is negative.
::testing::AssertionResult bankLineHolds(int bank, int screenLine, int line, int drawn) {
    const Pc98Machine& m = pc98Machine();
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        for (int i = 0; i < kLineBytes; ++i) {
            bool covered = line >= 0 && i * 8 < drawn;
            uint8_t expected = covered ? expectedPlaneByte(plane, i, line, drawn) : kOldContent;
            uint8_t actual = m.graphics[bank][plane][screenLine * kLineBytes + i];
            if (actual != expected) {
                return ::testing::AssertionFailure() << "bank " << bank << " line " << screenLine << " plane " << plane
                                                     << " byte " << i << ": " << int(actual) << " not "
                                                     << int(expected);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

Events page(int n) {
    return {portWriteEvent(kPortDrawBank, static_cast<uint8_t>(n)), biosCallEvent(kBiosDisplayArea, n ? 0xD0 : 0xC0),
            biosCallEvent(kBiosGraphicsOn)};
}
Events text(bool on) { return {biosCallEvent(on ? kBiosTextOn : kBiosTextOff)}; }
Events key(int k) { return {keyReadEvent(k)}; }

// Entry i: red i × 16 + 5, green 255 - i × 16, blue i × 17: levels i, 15 - i, i.
struct Palette16 {
    uint8_t bytes[48];
    Palette16() {
        for (int i = 0; i < 16; ++i) {
            bytes[3 * i] = static_cast<uint8_t>(i * 16 + 5);
            bytes[3 * i + 1] = static_cast<uint8_t>(255 - i * 16);
            bytes[3 * i + 2] = static_cast<uint8_t>(i * 17);
        }
    }
};

Events paletteAt(int percent) {
    Events events;
    for (int i = 0; i < 16; ++i) {
        events.push_back(portWriteEvent(kPortPaletteEntry, static_cast<uint8_t>(i)));
        events.push_back(portWriteEvent(kPortPaletteGreen, static_cast<uint8_t>((15 - i) * percent / 100)));
        events.push_back(portWriteEvent(kPortPaletteRed, static_cast<uint8_t>(i * percent / 100)));
        events.push_back(portWriteEvent(kPortPaletteBlue, static_cast<uint8_t>(i * percent / 100)));
    }
    return events;
}

void layOutResidentBlock() {
    setFirstMemoryBlock(0x1000);
    putMemoryBlock(0x1000, 'M', 0x0008, 0x0010);
    putMemoryBlock(0x1011, 'Z', 0x1012, 0x0004, paletteTag());
}
constexpr uint16_t kBlockData = 0x1012;

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPc98Machine();
        pretendTerminal(0, 0);
    }
    void TearDown() override {
        setAllocationFilter(nullptr);
        useRealTerminal();
        resetPc98Machine();
    }

    // Opens the display as the program does, its messages printed (-k when
    // waitForKeys_ is set).
    Pc98Display* open(int width, int height, const uint8_t* palette) {
        OutputTarget target;
        target.name = "SUB\\PIC";
        target.waitForKeys = waitForKeys_;
        RowFormat rows;
        rows.depth = 4;
        rows.width = static_cast<int16_t>(width);
        rows.height = static_cast<int16_t>(height);
        rows.palette = palette;
        return static_cast<Pc98Display*>(displayFormat.open(target, rows, PictureFacts{}, programEvents()));
    }

    // Opens, draws the picture through the writer operations and gives what the
    // close gave.
    OutputResult show(int width, int lines) {
        Pc98Display* display = open(width, lines, palette_.bytes);
        if (display == nullptr) {
            ADD_FAILURE() << "the display did not open";
            return OutputResult::refused;
        }
        for (int y = 0; y < lines; ++y) {
            EXPECT_TRUE(displayFormat.writeLine(display, pictureLine(y, width).data())) << "line " << y;
        }
        return displayFormat.close(display);
    }

    Palette16 palette_;
    bool waitForKeys_ = false;
};

using Pc98DisplayLines = DisplayTest;
using Pc98DisplayPalette = DisplayTest;
using Pc98DisplayKeys = DisplayTest;

TEST_F(Pc98DisplayLines, PlaneBitsOfALineAndNothingBeyondItsWidth) {
    struct Case {
        int width, lines;
    };
    // 100: twelve whole bytes and pixels 96..99 in bits 7..4 of byte 12; 1000: cut to 640.
    const Case cases[] = {{100, 3}, {7, 2}, {8, 2}, {640, 2}, {1000, 2}, {0, 2}, {100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels, " << c.lines << " lines");
        resetPc98Machine();
        fillGraphics(kOldContent);
        EXPECT_EQ(show(c.width, c.lines), OutputResult::done);
        int drawn = std::min(c.width, kScreenWidth);
        for (int y = 0; y < kScreenLines; ++y) {
            ASSERT_TRUE(bankLineHolds(0, y, y < c.lines ? y : -1, drawn));
            ASSERT_TRUE(bankLineHolds(1, y, -1, 0));
        }
    }
}

TEST_F(Pc98DisplayLines, LinesFillBankZeroThenBankOneThenAreDropped) {
    struct Case {
        int lines;
    };
    const Case cases[] = {{399}, {400}, {401}, {512}, {800}, {1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines");
        resetPc98Machine();
        fillGraphics(kOldContent);
        const std::size_t mark = pc98Machine().record.size();
        EXPECT_EQ(show(kScreenWidth, c.lines), OutputResult::done);
        for (int y = 0; y < kScreenLines; ++y) {
            ASSERT_TRUE(bankLineHolds(0, y, y < c.lines ? y : -1, kScreenWidth));
            int second = kScreenLines + y;
            ASSERT_TRUE(bankLineHolds(1, y, second < std::min(c.lines, 800) ? second : -1, kScreenWidth));
        }
        // Bank 1 is written and shown from line 400 on; bank 0 is shown after the picture.
        Events expected = join({page(0), {portWriteEvent(kPortModeFlipFlop, 1)}, paletteAt(100)});
        if (c.lines > kScreenLines) expected = join({expected, page(1)});
        expected = join({expected, page(0)});
        EXPECT_EQ(recordSince(mark), expected);
        EXPECT_EQ(pc98Machine().shownBank, 0);
        EXPECT_EQ(pc98Machine().drawBank, 0);
        EXPECT_TRUE(pc98Machine().graphicsOn);
        EXPECT_TRUE(pc98Machine().analogMode);
    }
}

TEST_F(Pc98DisplayLines, ContextThatCannotBeAllocated) {
    setAllocationFilter([](uint16_t, uint16_t) { return false; });
    CapturedOutput out;
    EXPECT_EQ(open(640, 400, palette_.bytes), nullptr);
    EXPECT_EQ(out.text(), toCp932("必要なメモリ(1*22)を確保できないよお(T^T)\n"));
    EXPECT_TRUE(pc98Machine().record.empty());  // the screen is not touched
}

TEST_F(Pc98DisplayLines, DiscardShowsBankZeroWithoutWaiting) {
    waitForKeys_ = true;
    scriptKeys(" \r");
    Pc98Display* display = open(640, 800, palette_.bytes);
    ASSERT_NE(display, nullptr);
    for (int y = 0; y < 401; ++y) displayFormat.writeLine(display, pictureLine(y, 640).data());
    const std::size_t mark = pc98Machine().record.size();
    displayFormat.discard(display);
    EXPECT_EQ(recordSince(mark), page(0));
}

TEST_F(Pc98DisplayPalette, PictureWithoutPaletteGetsAGreyRamp) {
    Pc98Display* display = open(16, 1, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(displayFormat.close(display), OutputResult::done);
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(pc98Machine().palette[i], (AnalogLevels{i, i, i})) << int(i);
}

TEST_F(Pc98DisplayPalette, ResidentBlockDimmedAfterTheKeyLoop) {
    waitForKeys_ = true;
    for (bool resident : {false, true}) {
        SCOPED_TRACE(resident ? "with the resident block" : "without it");
        resetPc98Machine();
        if (resident) layOutResidentBlock();
        scriptKeys("\r");
        EXPECT_EQ(show(640, 1), OutputResult::done);
        const Pc98Machine& m = pc98Machine();
        // Entry 15 has red level 15 and green 0, entry 1 red 1 and green 14.
        EXPECT_EQ(m.palette[15], resident ? (AnalogLevels{0, 7, 7}) : (AnalogLevels{0, 15, 15}));
        EXPECT_EQ(m.palette[1], resident ? (AnalogLevels{7, 0, 0}) : (AnalogLevels{14, 1, 1}));
        if (!resident) continue;
        EXPECT_EQ(peekByte(kBlockData, 10), 50);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(peekByte(kBlockData, static_cast<uint16_t>(16 + 3 * i)), 15 - i);
            EXPECT_EQ(peekByte(kBlockData, static_cast<uint16_t>(17 + 3 * i)), i);
            EXPECT_EQ(peekByte(kBlockData, static_cast<uint16_t>(18 + 3 * i)), i);
        }
    }
}

TEST_F(Pc98DisplayKeys, KeyLoopSwitchesBanksAndTextAndEnds) {
    struct Case {
        const char* what;
        std::string keys;
        Events expected;  // after bank 0 is shown again at the close
        bool goesOn;      // false: the key asks to end the run
        bool resident;
    };
    const Case cases[] = {
        {"space twice back to bank 0", "  \r",
         join({text(false), key(' '), page(1), key(' '), page(0), key('\r'), page(0), text(true)}), true, false},
        {"TAB switches banks", "\t\r", join({text(false), key('\t'), page(1), key('\r'), page(0), text(true)}), true,
         false},
        {"T twice: text on and off again", "Tt\r",
         join({text(false), key('T'), text(true), key('t'), text(false), key('\r'), page(0), text(true)}), true, false},
        {"other keys are ignored", "xA\n0\r",
         join({text(false), key('x'), key('A'), key('\n'), key('0'), key('\r'), page(0), text(true)}), true, false},
        {"ESC on bank 1 ends the run", " \x1b\r",
         join({text(false), key(' '), page(1), key(27), page(0), text(true)}), false, false},
        {"the end of input acts as ESC", " ", join({text(false), key(' '), page(1), key(kEndOfInput), page(0), text(true)}),
         false, false},
        {"ESC with the text shown", "T\x1b", join({text(false), key('T'), text(true), key(27), page(0), text(true)}),
         false, false},
        {"CR dims the resident palette", "\r", join({text(false), key('\r'), page(0), paletteAt(50), text(true)}), true,
         true},
        {"ESC dims it too", "\x1b", join({text(false), key(27), page(0), paletteAt(50), text(true)}), false, true},
    };
    waitForKeys_ = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetPc98Machine();
        if (c.resident) layOutResidentBlock();
        scriptKeys(c.keys);
        Pc98Display* display = open(640, 1, palette_.bytes);
        ASSERT_NE(display, nullptr);
        writeDisplayLine(*display, pictureLine(0, 640).data());
        const std::size_t mark = pc98Machine().record.size();
        EXPECT_EQ(closeDisplay(display), c.goesOn);
        // Whichever key ends the loop, the screen is left as it was before it: bank 0
        // drawn and shown, the graphics on and the text back.
        EXPECT_EQ(recordSince(mark), join({page(0), c.expected}));
        EXPECT_EQ(pc98Machine().shownBank, 0);
        EXPECT_EQ(pc98Machine().drawBank, 0);
        EXPECT_TRUE(pc98Machine().graphicsOn);
        EXPECT_TRUE(pc98Machine().textOn);
    }
}

TEST_F(Pc98DisplayKeys, WithoutKeyWaitingTheCloseOnlyShowsBankZero) {
    scriptKeys("\x1b");
    Pc98Display* display = open(640, 800, palette_.bytes);
    ASSERT_NE(display, nullptr);
    for (int y = 0; y < 401; ++y) displayFormat.writeLine(display, pictureLine(y, 640).data());
    const std::size_t mark = pc98Machine().record.size();
    EXPECT_TRUE(closeDisplay(display));
    EXPECT_EQ(recordSince(mark), page(0));  // no key is read
    EXPECT_TRUE(pc98Machine().textOn);
}

TEST_F(Pc98DisplayKeys, DrawsOnTheTerminalAfterThePictureAndEachChange) {
    struct Case {
        bool waitKeys;
        int columns;
        const char* keys;
        int redraws;  // drawings in place after the first
        OutputResult result;
    };
    // The key loop turns the text off (1), then space (2), 'x' (nothing), CR, ESC or
    // the end of input (3): whichever ends it, the last drawing shows bank 0 with
    // the text back. The display's row gives stopped when the key asks to end the
    // run; without -k no key is read.
    const Case cases[] = {
        {false, 0, " x\r", 0, OutputResult::done},
        {true, 0, " x\r", 0, OutputResult::done},
        {false, 8, " x\r", 0, OutputResult::done},
        {false, 8, "\x1b", 0, OutputResult::done},
        {true, 8, " x\r", 3, OutputResult::done},
        {true, 8, " x\x1b", 3, OutputResult::stopped},
        {true, 8, " x", 3, OutputResult::stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.waitKeys << " " << testing::PrintToString(c.keys)
                                        << ", terminal " << c.columns);
        resetPc98Machine();
        pretendTerminal(c.columns, 5);
        waitForKeys_ = c.waitKeys;
        scriptKeys(c.keys);
        CapturedOutput out;
        EXPECT_EQ(show(640, 2), c.result);
        if (c.columns == 0) {
            EXPECT_EQ(out.text(), "");
            continue;
        }
        std::string last = renderShownBank(c.columns, 5, "SUB\\PIC");
        ASSERT_GE(out.text().size(), last.size());
        EXPECT_EQ(out.text().substr(out.text().size() - last.size()), last);
        std::size_t redraws = 0;
        for (std::size_t at = out.text().find("\x1b[J"); at != std::string::npos; at = out.text().find("\x1b[J", at + 1)) {
            ++redraws;
        }
        EXPECT_EQ(redraws, static_cast<std::size_t>(c.redraws));
    }
}

}  // namespace
