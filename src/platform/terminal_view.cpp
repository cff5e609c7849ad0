// Drawing the emulated screen with colour escape sequences, and raw key input.
#include "platform/terminal_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/pc98_machine.h"
#include "platform/terminal_keys.h"

namespace {

// Turns the bank on show into lines of half-block characters in 24-bit colour, so one character
// cell carries two picture points, one above the other. renderShownBank builds the whole text from
// the machine's state and a given size without writing anything; draw finds the size, renders,
// writes the bytes and counts the lines. That count lets refreshScreen move back over the last
// drawing, so pretendTerminal and useRealTerminal clear it when they change where the size comes
// from. draw registers restoreTerminal before its first byte goes out, so a stop in the middle of
// a picture can still reset the colours.
enum class TerminalChoice { ask, none, pretend };

TerminalChoice terminalChoice = TerminalChoice::ask;
int pretendColumns = 0, pretendRows = 0;

// Lines written by the last drawing, which a refresh moves back over.
int linesDrawn = 0;

// Whether a drawing is under way, which restoreTerminal ends with the colours reset.
volatile std::sig_atomic_t drawing = 0;

// The channels are int because sampleRow also uses the type for its sums, which go far beyond 255.
struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// False means nothing is to be drawn, and leaves both arguments as they were. A terminal that
// reports no size counts as 80 by 24.
bool terminalSize(int& columns, int& rows) {
    if (terminalChoice == TerminalChoice::none) return false;
    if (terminalChoice == TerminalChoice::pretend) {
        columns = pretendColumns;
        rows = pretendRows;
        return true;
    }
    if (!::isatty(1)) return false;
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        columns = 80;
        rows = 24;
    }
    return true;
}

// The colour numbers of one line of a bank, pixel by pixel.
void decodeLine(int bank, int y, uint8_t* colours) {
    const Pc98Machine& m = pc98Machine();
    for (int x = 0; x < kScreenWidth; ++x) {
        // The highest bit of a byte is its leftmost pixel: x = 10 is bit 5 of the line's second
        // byte. Bits set in planes 0 and 2 make colour 1 + 4 = 5.
        int offset = y * kLineBytes + x / 8;
        int shift = 7 - x % 8;
        uint8_t c = 0;
        for (int plane = 0; plane < kPlaneCount; ++plane) {
            c |= static_cast<uint8_t>(((m.graphics[bank][plane][offset] >> shift) & 1) << plane);
        }
        colours[x] = c;
    }
}

// Averages the source lines [y0, y1) into width cells; column[x] is the cell of
// source pixel x.
void sampleRow(int y0, int y1, const std::vector<int>& column, const std::vector<int>& cellPixels,
               const Rgb* colourOf, std::vector<Rgb>& cells) {
    const Pc98Machine& m = pc98Machine();
    std::vector<Rgb> sums(cells.size());
    uint8_t colours[kScreenWidth];
    for (int y = y0; y < y1; ++y) {
        decodeLine(m.shownBank, y, colours);
        for (int x = 0; x < kScreenWidth; ++x) {
            Rgb& sum = sums[static_cast<std::size_t>(column[x])];
            const Rgb& c = colourOf[colours[x]];
            sum.red += c.red;
            sum.green += c.green;
            sum.blue += c.blue;
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Never zero: the width is at most 640, so each cell has a source pixel, and the caller
        // keeps y1 above y0. Adding half the count rounds to nearest: a sum of 510 over 4 pixels
        // gives 128.
        int count = cellPixels[i] * (y1 - y0);
        cells[i] = {(sums[i].red + count / 2) / count, (sums[i].green + count / 2) / count,
                    (sums[i].blue + count / 2) / count};
    }
}

// The status line: the name with control bytes made harmless, cut to fit the width
// without splitting a double-byte character.
std::string statusLine(const std::string& label, int columns) {
    std::string line;
    // The last column stays free, since a wrapped line would take a row that the newline count
    // misses.
    std::size_t limit = static_cast<std::size_t>(std::max(columns - 1, 0));
    for (std::size_t i = 0; i < label.size();) {
        unsigned char c = static_cast<unsigned char>(label[i]);
        std::size_t length = isLeadByte(c) && i + 1 < label.size() ? 2 : 1;
        if (line.size() + length > limit) break;
        if (length == 1) line += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
        else line.append(label, i, 2);
        i += length;
    }
    return line;
}

void draw(const std::string& prefix, const std::string& label) {
    int columns = 0, rows = 0;
    if (!terminalSize(columns, rows)) return;
    std::string picture = renderShownBank(columns, rows, label);
    setExitCleanup(restoreTerminal);
    drawing = 1;
    sayBytes(prefix.data(), prefix.size());
    sayBytes(picture.data(), picture.size());
    drawing = 0;
    linesDrawn = static_cast<int>(std::count(picture.begin(), picture.end(), '\n'));
}

}  // namespace

std::string renderShownBank(int columns, int rows, const std::string& label) {
    // One row is kept for the status line and one for the cursor after the last newline, so a full
    // drawing does not scroll its own top away.
    int pictureRows = rows - 2;
    if (columns < 1 || pictureRows < 1) return {};
    // Cells of half blocks are about square; the screen is shown 4:3 as on its monitor.
    int width = std::min(columns, kScreenWidth);
    int height = width * 3 / 4;
    // In an 80 by 24 terminal, width 80 asks for height 60, but 22 rows hold only 44, so the width
    // shrinks to 58.
    if (height > 2 * pictureRows) {
        height = 2 * pictureRows;
        width = std::min(width, height * 4 / 3);
    }
    // Each row takes two sub-rows, so an odd height loses one: width 50 gives 37, then 36.
    height -= height % 2;
    if (width < 1 || height < 2) return {};

    const Pc98Machine& m = pc98Machine();
    Rgb colourOf[256];  // every byte value, so a colour number needs no range check
    // With graphics off the table stays black, and the picture keeps its size.
    if (m.graphicsOn) {
        for (int c = 0; c < 256; ++c) {
            const AnalogLevels& levels = m.palette[c & 0x0F];
            // Times 17 spreads levels 0..15 over 0..255 exactly.
            colourOf[c] = {levels.red * 17, levels.green * 17, levels.blue * 17};
        }
    }

    std::vector<int> column(kScreenWidth);
    std::vector<int> cellPixels(static_cast<std::size_t>(width));
    for (int cell = 0; cell < width; ++cell) {
        // Each cell ends where the next begins, so every source pixel falls in exactly one cell.
        // At width 58 a cell takes 11 or 12 pixels.
        int x0 = cell * kScreenWidth / width, x1 = (cell + 1) * kScreenWidth / width;
        for (int x = x0; x < x1; ++x) column[x] = cell;
        cellPixels[static_cast<std::size_t>(cell)] = x1 - x0;
    }

    std::string out;
    std::vector<Rgb> upper(static_cast<std::size_t>(width)), lower(static_cast<std::size_t>(width));
    for (int row = 0; row < height / 2; ++row) {
        // When the picture is taller than 400 sub-rows a source line serves several.
        for (int half = 0; half < 2; ++half) {
            int sub = 2 * row + half;
            int y0 = sub * kScreenLines / height;
            int y1 = std::max((sub + 1) * kScreenLines / height, y0 + 1);
            sampleRow(y0, y1, column, cellPixels, colourOf, half == 0 ? upper : lower);
        }
        bool first = true;
        for (int cell = 0; cell < width; ++cell) {
            const Rgb& top = upper[static_cast<std::size_t>(cell)];
            const Rgb& bottom = lower[static_cast<std::size_t>(cell)];
            // Colours are sent only where they differ from the cell to the left. The first cell
            // always sends them, because the row before ended with a reset.
            if (first || !(top == upper[cell - 1]) || !(bottom == lower[cell - 1])) {
                char sequence[64];
                std::snprintf(sequence, sizeof sequence, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", top.red, top.green,
                              top.blue, bottom.red, bottom.green, bottom.blue);
                out += sequence;
                first = false;
            }
            out += "\xE2\x96\x80";  // U+2580 upper half block
        }
        out += "\x1b[0m\n";
    }
    if (m.textOn) {
        out += statusLine(label, columns);
        out += '\n';
    }
    return out;
}

void presentScreen(const std::string& label) { draw({}, label); }

void refreshScreen(const std::string& label) {
    std::string back;
    // Moves up, returns to the first column and erases to the end of the screen, so a smaller
    // picture leaves no remains. The count is relative to the cursor, so it holds only if nothing
    // else has moved it since the last drawing.
    if (linesDrawn > 0) back = "\x1b[" + std::to_string(linesDrawn) + "A\r\x1b[J";
    draw(back, label);
}

void pretendTerminal(int columns, int rows) {
    // A column count of zero or less turns drawing off, whatever the rows.
    terminalChoice = columns > 0 ? TerminalChoice::pretend : TerminalChoice::none;
    pretendColumns = columns;
    pretendRows = rows;
    linesDrawn = 0;
}

void useRealTerminal() {
    terminalChoice = TerminalChoice::ask;
    linesDrawn = 0;
}

void restoreTerminal() {
    restoreTerminalInput();
    if (drawing) {
        static const char reset[] = "\x1b[0m\n";
        // Written with write(2) directly because this can run in a signal handler. The newline
        // puts whatever is printed next on a line of its own.
        ssize_t written = ::write(1, reset, sizeof reset - 1);
        (void)written;
        drawing = 0;
    }
}
