// The emulated PC-9801 screen and keyboard on the Linux terminal.
//
// When standard output is a terminal, the bank that is shown is drawn through the
// analog palette at its current levels (level × 17 per component) in 24-bit colour,
// each character an upper half block with the upper pixel as foreground and the lower
// one as background. The 640×400 screen is scaled to the 4:3 shape of its monitor
// and to fit the terminal, each character cell averaging the pixels it covers. With
// the text display on, a status line with the picture's name follows the picture.
// Without a terminal nothing is drawn.
//
// restoreTerminal puts back what was changed, the input mode of a key read
// (terminal_keys.h) included, and is installed as the exit cleanup while a drawing
// is made (a key read installs the cleanup of its input mode), so ESC, the end of
// input and Ctrl-C all leave the terminal as it was found.
#pragma once

#include <string>

// The shown bank as it is drawn on a terminal of columns × rows characters: the
// picture takes at most rows - 2 rows, leaving one for the status line and one for the
// cursor. Empty when the terminal is too small to show anything.
std::string renderShownBank(int columns, int rows, const std::string& label);

// Draws the shown bank below whatever was printed before.
void presentScreen(const std::string& label);
// Draws it again in place of the last drawing.
void refreshScreen(const std::string& label);

// Tests choose the terminal: pretendTerminal(columns, rows) acts as if standard output
// were a terminal of that size (0 columns: as if it were none); useRealTerminal goes
// back to asking the system.
void pretendTerminal(int columns, int rows);
void useRealTerminal();

// Puts back the input mode and the colours; safe in a signal handler.
void restoreTerminal();
