// The PC-9801 display (-98): pictures drawn into the graphics memory over two banks,
// with a key loop between pictures (-k).
//
// The screen is 640×400 in 16 colours with the analog palette. Each bank has four
// planes, one per bit of the colour number (byte 3 of the pixel word), 80 bytes a
// line with the leftmost pixel of a byte in bit 7:
//
//   plane segment  0xA800  0xB000  0xB800  0xE000
//   colour bit     0       1       2       3
//
// Picture lines 0..399 go to bank 0, lines 400..799 to bank 1 (which is shown from
// its first line on), later lines are dropped; pixels beyond 640 are dropped. The
// graphics memory is not cleared, so what lies outside the picture stays.
#pragma once

#include <cstdint>
#include <string>

#include "base/pixel.h"
#include "platform/pc98_machine.h"
#include "writers/format_writer.h"

// The context of one picture on the screen.
struct Pc98Display {
    uint16_t drawingWidth = 0;     // the picture's width, at most 640
    int16_t currentLine = 0;       // line of the current bank the next pixel line goes to
    bool secondBankUsed = false;   // lines beyond 400 have switched to bank 1
    FarAddress planes[kPlaneCount];  // the plane windows, by colour bit
    std::string label;             // the output name, shown under the picture on a terminal
    bool waitForKeys = false;      // -k: the key loop after the picture
};

// Sets up the screen for a picture: bank 0 drawn and shown, 16-colour analog mode, the
// palette (or a grey ramp when the picture has none) at full brightness. Nothing when
// the context cannot be allocated. Takes the target's name (the label) and key loop,
// and the rows' width and palette.
Pc98Display* openDisplay(const OutputTarget& target, const RowFormat& rows, const EventSink& events);

// Draws the next pixel line.
void writeDisplayLine(Pc98Display& display, const PixelWord* line);

// Frees the context, shows bank 0 again and, with -k, waits for keys; false when
// ESC or the end of input asks to end the run.
bool closeDisplay(Pc98Display* display);

// Frees the context and shows bank 0, without the key loop.
void discardDisplay(Pc98Display* display);

// The hardware steps of the display.
void selectPage(int page);
void showText(bool on);
// The key loop: false for ESC or the end of input, true for CR.
bool waitForKeys(const std::string& label);

// The display's row of writer operations.
extern const FormatWriter displayFormat;
