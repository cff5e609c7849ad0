// Drawing the emulated screen on a terminal: which bank, which colours, the scaling,
// the status line, and drawing again in place.
#include "platform/terminal_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc98_machine.h"
#include "support/run_program.h"

namespace {

// These tests paint the emulated graphics planes through the ports and memory windows, render them
// to a string of terminal output and parse that string back into colours that can be compared. A
// character cell shows two picture halves, one above the other: the foreground colours the upper
// half block and the background the rest. Expected colours come from the machine's palette, so the
// palette must be set before they are computed. The machine is global state, which the fixture
// resets around each test. The last test captures standard output to check what is really sent.
struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct Cell {
    Rgb top, bottom;
    bool operator==(const Cell&) const = default;
};

// GoogleTest finds this by argument type and prints a failed cell as (top/bottom) instead of raw
// bytes.
void PrintTo(const Cell& c, std::ostream* os) {
    *os << "(" << c.top.red << "," << c.top.green << "," << c.top.blue << "/" << c.bottom.red << ","
        << c.bottom.green << "," << c.bottom.blue << ")";
}

// A drawing read back: the rows of half-block cells and the lines of plain text.
struct Drawing {
    std::vector<std::vector<Cell>> rows;
    std::vector<std::string> textLines;
};

// Walks the bytes once, treating them as a colour sequence, a half block, a line end or plain
// text. A line end closes a picture row if cells were collected and a text line otherwise, so an
// empty line counts as text.
Drawing parse(const std::string& s) {
    Drawing d;
    std::vector<Cell> row;
    std::string text;
    // The colours last set hold for the cells that follow, so the renderer need not repeat them
    // for each cell.
    Rgb fg, bg;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "\x1b[") == 0) {
            // Only sequences ending in 'm' are understood; cursor movement must not be passed to
            // this parser.
            std::size_t end = s.find('m', i);
            if (end == std::string::npos) {
                ADD_FAILURE() << "unfinished escape sequence";
                break;
            }
            std::string params = s.substr(i + 2, end - i - 2);
            if (params != "0") {
                Rgb f, b;
                int n = std::sscanf(params.c_str(), "38;2;%d;%d;%d;48;2;%d;%d;%d", &f.red, &f.green, &f.blue, &b.red,
                                    &b.green, &b.blue);
                EXPECT_EQ(n, 6) << params;
                fg = f;
                bg = b;
            }
            i = end + 1;
        } else if (s.compare(i, 3, "\xE2\x96\x80") == 0) {
            row.push_back({fg, bg});
            i += 3;
        } else if (s[i] == '\n') {
            if (!row.empty()) d.rows.push_back(row);
            else d.textLines.push_back(text);
            EXPECT_TRUE(row.empty() || text.empty()) << "text inside a picture row";
            row.clear();
            text.clear();
            ++i;
        } else {
            text += s[i++];
        }
    }
    EXPECT_TRUE(row.empty() && text.empty()) << "drawing does not end with a line end";
    return d;
}

// The levels come in the order green, red, blue, unlike Rgb. The entry goes out first because the
// three level ports act on the entry selected last.
void setLevels(int entry, int green, int red, int blue) {
    outPort(kPortPaletteEntry, static_cast<uint8_t>(entry));
    outPort(kPortPaletteGreen, static_cast<uint8_t>(green));
    outPort(kPortPaletteRed, static_cast<uint8_t>(red));
    outPort(kPortPaletteBlue, static_cast<uint8_t>(blue));
}

Rgb shownColour(int entry) {
    const AnalogLevels& l = pc98Machine().palette[entry];
    // Four-bit levels spread over the full byte range: 15 * 17 = 255, and 2 * 17 = 34.
    return {l.red * 17, l.green * 17, l.blue * 17};
}

// Fills a bank with the colour numbers of the function, through the plane windows.
void paintBank(int bank, const std::function<int(int x, int y)>& colourAt) {
    // The plane windows lead to the bank selected here, and it stays selected after the call.
    outPort(kPortDrawBank, static_cast<uint8_t>(bank));
    for (int y = 0; y < kScreenLines; ++y) {
        for (int byte = 0; byte < kLineBytes; ++byte) {
            uint8_t planes[kPlaneCount] = {};
            for (int k = 0; k < 8; ++k) {
                int c = colourAt(byte * 8 + k, y);
                for (int p = 0; p < kPlaneCount; ++p) {
                    // Bit p of the colour goes to plane p, with the leftmost pixel in the top bit:
                    // colour 5 at k = 0 sets 0x80 in planes 0 and 2.
                    if ((c >> p) & 1) planes[p] |= static_cast<uint8_t>(0x80 >> k);
                }
            }
            for (int p = 0; p < kPlaneCount; ++p) {
                pokeByte(kPlaneSegments[p], static_cast<uint16_t>(y * kLineBytes + byte), planes[p]);
            }
        }
    }
}

// Changes only what is displayed, not which bank pokeByte writes to.
void showBank(int bank) {
    graphicsBios(kBiosDisplayArea, bank == 0 ? 0xC0 : 0xD0);
    graphicsBios(kBiosGraphicsOn);
}

class TerminalView : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset clears the palette, so it must come before the levels are set.
        resetPc98Machine();
        setLevels(1, 1, 2, 3);
        setLevels(2, 4, 5, 6);
        setLevels(3, 7, 8, 9);
        setLevels(4, 10, 11, 12);
        setLevels(8, 15, 0, 15);
    }
    void TearDown() override {
        useRealTerminal();
        resetPc98Machine();
    }
};

// On 8 × 5 characters the picture is 8 cells by 6 half rows: half rows 0 to 2 show
// the upper 200 lines, cells 0 to 3 the left 320 pixels.
TEST_F(TerminalView, ShowsTheShownBankThroughThePalette) {
    const int quadrants[2][4] = {{1, 2, 3, 4}, {4, 8, 2, 1}};  // upper left, upper right, lower left, lower right
    for (int bank = 0; bank < 2; ++bank) {
        // Both banks are painted before either is shown. Bank 1 thus stays the drawn bank while
        // bank 0 is displayed, which catches a renderer that follows the wrong one.
        paintBank(bank, [&](int x, int y) { return quadrants[bank][(y >= 200) * 2 + (x >= 320)]; });
    }
    for (int bank = 0; bank < 2; ++bank) {
        SCOPED_TRACE(bank);
        showBank(bank);
        Drawing d = parse(renderShownBank(8, 5, "pic"));
        ASSERT_EQ(d.rows.size(), 3u);
        for (int row = 0; row < 3; ++row) {
            ASSERT_EQ(d.rows[row].size(), 8u);
            for (int cell = 0; cell < 8; ++cell) {
                int upperHalf = 2 * row, lowerHalf = 2 * row + 1;
                Cell expected{shownColour(quadrants[bank][(upperHalf >= 3) * 2 + (cell >= 4)]),
                              shownColour(quadrants[bank][(lowerHalf >= 3) * 2 + (cell >= 4)])};
                EXPECT_EQ(d.rows[row][cell], expected) << row << "," << cell;
            }
        }
    }
}

TEST_F(TerminalView, CellsAverageThePixelsTheyCover) {
    setLevels(5, 2, 2, 2);  // 34 in each component
    setLevels(6, 4, 4, 4);  // 68
    // A cell is 640 / 8 = 80 pixels wide and covers both colours equally, so the mean is (34 + 68)
    // / 2 = 51.
    paintBank(0, [](int x, int) { return x % 2 == 0 ? 5 : 6; });
    showBank(0);
    Drawing d = parse(renderShownBank(8, 5, ""));
    ASSERT_EQ(d.rows.size(), 3u);
    const Rgb mean{51, 51, 51};
    for (const auto& row : d.rows) {
        for (const Cell& c : row) EXPECT_EQ(c, (Cell{mean, mean}));
    }
}

TEST_F(TerminalView, StatusLineOnlyWithTheTextOnAndBlackWithTheGraphicsOff) {
    struct Case {
        bool graphics, text;
        std::string label;
        int columns;
        std::vector<std::string> textLines;
        Rgb colour;
    };
    const Rgb cyan = {0, 255, 255};  // entry 8: green 15, red 0, blue 15
    // Labels may use one column less than the terminal has. With 4 columns, "ab" leaves a single
    // column, too little for the double-byte character, and the "z" after it is dropped too.
    const Case cases[] = {
        {true, true, "pic\\a", 8, {"pic\\a"}, cyan},
        {true, false, "pic\\a", 8, {}, cyan},
        {false, true, "pic", 8, {"pic"}, Rgb{}},
        {true, true, "a\x1b]2;x\x07", 10, {"a?]2;x?"}, cyan},  // control bytes cannot reach the terminal
        {true, true, "abcdefghij", 8, {"abcdefg"}, cyan},    // cut to leave the last column free
        {true, true, "ab\x82\xA0z", 4, {"ab"}, cyan},        // a double-byte character is not split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Earlier cases leave the graphics on or the text off, so each starts from the power-on
        // state. That clears the palette, hence entry 8 is set again.
        resetPc98Machine();
        setLevels(8, 15, 0, 15);
        paintBank(0, [](int, int) { return 8; });
        // Without this call the graphics stay off, and the cells must be black although the bank
        // is filled with colour 8.
        if (c.graphics) showBank(0);
        if (!c.text) graphicsBios(kBiosTextOff);
        Drawing d = parse(renderShownBank(c.columns, 6, c.label));
        EXPECT_EQ(d.textLines, c.textLines);
        ASSERT_FALSE(d.rows.empty());
        for (const auto& row : d.rows) {
            for (const Cell& cell : row) EXPECT_EQ(cell, (Cell{c.colour, c.colour}));
        }
    }
}

// The picture fits the terminal (one row kept for the status line and one for the
// cursor), at most one cell per pixel, in the 4:3 shape of the screen.
TEST_F(TerminalView, ScalesToFitTheTerminal) {
    struct Case {
        int columns, rows;
        bool drawn;
    };
    // At 80x24 the height decides: 80 columns would need 60 half rows, but 22 rows give only 44.
    // At 1000x1000 the width stops at the screen's 640 pixels.
    const Case cases[] = {
        {0, 24, false}, {2, 24, false}, {80, 2, false}, {3, 3, true},   {80, 24, true},
        {200, 60, true}, {640, 10, true}, {1000, 1000, true}, {40, 500, true},
    };
    showBank(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        std::string text = renderShownBank(c.columns, c.rows, "");
        if (!c.drawn) {
            EXPECT_EQ(text, "");
            continue;
        }
        Drawing d = parse(text);
        ASSERT_FALSE(d.rows.empty());
        int width = static_cast<int>(d.rows[0].size());
        int halfRows = 2 * static_cast<int>(d.rows.size());
        for (const auto& row : d.rows) EXPECT_EQ(static_cast<int>(row.size()), width);
        EXPECT_LE(static_cast<int>(d.rows.size()), c.rows - 2);
        EXPECT_LE(width, std::min(c.columns, kScreenWidth));
        // Half rows should be three quarters of the width. The allowance of 8 equals one full row
        // of cells, which is two half rows times 4.
        EXPECT_LE(std::abs(4 * halfRows - 3 * width), 8);
        // At least one limit must be reached, or a needlessly small picture would pass.
        EXPECT_TRUE(width == std::min(c.columns, kScreenWidth) || static_cast<int>(d.rows.size()) == c.rows - 2);
    }
}

TEST_F(TerminalView, DrawsOnlyOnATerminalAndAgainInPlace) {
    paintBank(0, [](int x, int) { return x < 320 ? 1 : 2; });
    showBank(0);
    CapturedOutput out;
    pretendTerminal(8, 5);
    presentScreen("pic");
    std::string first = renderShownBank(8, 5, "pic");
    EXPECT_EQ(out.text(), first);

    out.clear();
    // Turning the text off makes the second drawing one line shorter than the first.
    graphicsBios(kBiosTextOff);
    refreshScreen("pic");
    auto linesOf = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    std::string second = renderShownBank(8, 5, "pic");
    // The cursor goes up by the line count of the first drawing, 4, not the 3 of the new one.
    // Clearing to the end of the screen then removes the old status line.
    EXPECT_EQ(out.text(), "\x1b[" + std::to_string(linesOf(first)) + "A\r\x1b[J" + second);

    out.clear();
    // With no room to draw in, neither call may send anything, not even the cursor movement.
    pretendTerminal(0, 0);
    presentScreen("pic");
    refreshScreen("pic");
    EXPECT_EQ(out.text(), "");
}

}  // namespace
