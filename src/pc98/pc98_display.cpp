// Drawing pictures on the PC-9801 graphics screen and the key loop between them.
#include "pc98/pc98_display.h"

#include <algorithm>
#include <memory>

#include "base/allocation.h"
#include "base/output_files.h"
#include "pc98/pc98_palette.h"
#include "platform/terminal_view.h"

namespace {

// The context as DOS counted it: width, line and flag words and four far pointers.
constexpr uint16_t kDisplayDosSize = 22;

constexpr int kKeyEscape = 27;
constexpr int kKeyReturn = 13;

// The 16 greys loaded for a picture that carries no palette, the same reading of
// palette-less colour numbers that the file writers give: entry i is i × 17.
struct GreyRamp {
    uint8_t bytes[48];
    constexpr GreyRamp() : bytes() {
        // The division comes first, so the three bytes of an entry are equal: bytes 45 to 47 give
        // 15 × 17 = 255. loadPalette's division by 16 turns entry i back into level i.
        for (int i = 0; i < 48; ++i) bytes[i] = static_cast<uint8_t>(i / 3 * 17);
    }
};
constexpr GreyRamp kGreyRamp;

// Writes one byte of eight pixels to the same offset in each plane. The largest offset, 399 × 80 +
// 79 = 31999, fits in 16 bits.
void storeAccumulators(const Pc98Display& display, int offset, const uint8_t* accumulators) {
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        const FarAddress& base = display.planes[plane];
        pokeByte(base.segment, static_cast<uint16_t>(base.offset + offset), accumulators[plane]);
    }
}

// Leaving a picture: bank 0 again, the palette dimmed, the text back.
void leavePicture(const std::string& label) {
    selectPage(0);
    // Dims only when a palette block is found; the next openDisplay loads its palette at 100
    // again.
    setBrightness(50);
    showText(true);
    refreshScreen(label);
}

void* openDisplayContext(const OutputTarget& target, const RowFormat& rows, const PictureFacts&, EventSink events) {
    return openDisplay(target, rows, events);
}
bool writeDisplayContextLine(void* context, const PixelWord* line) {
    // Lines that fall off the screen are dropped without an error, so a picture that is too tall
    // does not stop the writer.
    writeDisplayLine(*static_cast<Pc98Display*>(context), line);
    return true;
}
OutputResult closeDisplayContext(void* context) {
    return closeDisplay(static_cast<Pc98Display*>(context)) ? OutputResult::done : OutputResult::stopped;
}
void discardDisplayContext(void* context) { discardDisplay(static_cast<Pc98Display*>(context)); }

}  // namespace

// The screen has no file: nothing of the picture's facts goes on it, and no date.
const FormatWriter displayFormat{openDisplayContext, writeDisplayContextLine, closeDisplayContext,
                                 discardDisplayContext, Backup::none};

// Moves the drawing bank and the shown bank together, so lines written after a switch appear on
// the bank being viewed.
void selectPage(int page) {
    outPort(kPortDrawBank, static_cast<uint8_t>(page));
    graphicsBios(kBiosDisplayArea, page == 0 ? 0xC0 : 0xD0);
    graphicsBios(kBiosGraphicsOn);
}

void showText(bool on) { graphicsBios(on ? kBiosTextOn : kBiosTextOff); }

Pc98Display* openDisplay(const OutputTarget& target, const RowFormat& rows, const EventSink& events) {
    std::unique_ptr<Pc98Display[]> block = callocOrReport<Pc98Display>(1, kDisplayDosSize, events);
    if (!block) return nullptr;
    Pc98Display& display = block[0];
    // The limit also keeps x / 8 within the 80 bytes of a line; a negative width becomes 0 and
    // draws nothing.
    display.drawingWidth = static_cast<uint16_t>(std::clamp<int>(rows.width, 0, kScreenWidth));
    display.currentLine = 0;
    display.secondBankUsed = false;
    for (int plane = 0; plane < kPlaneCount; ++plane) display.planes[plane] = {kPlaneSegments[plane], 0};
    display.label = target.name != nullptr ? target.name : "";
    display.waitForKeys = target.waitForKeys;

    selectPage(0);
    outPort(kPortModeFlipFlop, 1);
    loadPalette(rows.palette != nullptr ? rows.palette : kGreyRamp.bytes, 100);
    // The caller now owns the context and must end it with closeDisplay or discardDisplay, whose
    // delete[] matches this array allocation.
    return block.release();
}

void writeDisplayLine(Pc98Display& display, const PixelWord* line) {
    int y = display.currentLine;
    if (y >= kScreenLines || y < 0) {
        if (y != kScreenLines || display.secondBankUsed) return;
        display.secondBankUsed = true;
        y = 0;
        selectPage(1);
    }
    int lineStart = y * kLineBytes;
    uint8_t accumulators[kPlaneCount] = {};
    uint8_t mask = 0x80;
    for (int x = 0; x < display.drawingWidth; ++x) {
        uint8_t c = indexOf(line[x]);
        for (int plane = 0; plane < kPlaneCount; ++plane) {
            // Colour 5 (binary 0101) sets the pixel's bit in planes 0 and 2.
            if ((c >> plane) & 1) accumulators[plane] |= mask;
        }
        mask >>= 1;
        // The mask runs out after the eighth pixel, while x / 8 still names the byte just filled:
        // x = 7 stores byte 0.
        if (mask == 0) {
            storeAccumulators(display, lineStart + x / 8, accumulators);
            std::fill(accumulators, accumulators + kPlaneCount, 0);
            mask = 0x80;
        }
    }
    // Stores the last partial byte. A width of 10 leaves two pixels in bits 7 and 6 of byte 1,
    // with zeros below; at 640 nothing is left over, so no write goes past the line.
    if (mask != 0x80) storeAccumulators(display, lineStart + display.drawingWidth / 8, accumulators);
    display.currentLine = static_cast<int16_t>(y + 1);
}

bool closeDisplay(Pc98Display* display) {
    if (display == nullptr) return true;
    // The label and the key flag are taken out first because both are needed after the context is
    // freed.
    std::string label = std::move(display->label);
    bool keys = display->waitForKeys;
    delete[] display;
    selectPage(0);
    presentScreen(label);
    return !keys || waitForKeys(label);
}

void discardDisplay(Pc98Display* display) {
    if (display == nullptr) return;
    delete[] display;
    selectPage(0);
}

// Expects bank 0 to be selected already, as closeDisplay does, because page starts at 0 without a
// switch.
bool waitForKeys(const std::string& label) {
    bool text = false;
    int page = 0;
    showText(false);
    refreshScreen(label);
    for (;;) {
        int key = dosReadKey();
        switch (key) {
            case kKeyEscape:
            // End of input must leave as ESC does, or the loop would go on asking for keys that
            // cannot come.
            case kEndOfInput:
                leavePicture(label);
                return false;
            case kKeyReturn:
                leavePicture(label);
                return true;
            case ' ':
            case '\t':
                page = 1 - page;
                selectPage(page);
                refreshScreen(label);
                break;
            case 'T':
            case 't':
                text = !text;
                showText(text);
                refreshScreen(label);
                break;
            default:
                break;  // any other key is ignored
        }
    }
}
