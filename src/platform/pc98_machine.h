// The PC-9801 and its MS-DOS as far as the display and palette code use them: I/O port
// writes, the graphics BIOS (interrupt 18h), the graphics memory of two banks with
// four planes each, the DOS memory-control-block chain reached through function 52h,
// and console input without echo (function 07h).
//
// The machine keeps its state in one record that tests read back, and a record of
// what it was asked (ports written, BIOS calls, keys read) in order, so the code
// above it is tested by comparing that record with the expected one.
//
// Memory is addressed as in real mode: segment × 16 + offset. Below 0xA0000 lies the
// conventional memory where DOS keeps its blocks. The four plane windows start at
// segments 0xA800, 0xB000, 0xB800 and 0xE000 and are 32,000 bytes long (80 bytes a
// line, 400 lines); they reach the bank chosen by port 0xA6. Addresses that hold no
// memory read as 0xFF and ignore writes, so no access ever leaves the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kBankCount = 2;
constexpr int kPlaneCount = 4;
constexpr int kScreenWidth = 640;
constexpr int kScreenLines = 400;
constexpr int kLineBytes = kScreenWidth / 8;
constexpr int kPlaneBytes = kLineBytes * kScreenLines;  // 32,000
constexpr uint32_t kConventionalBytes = 0xA0000;        // 640 KB

// The plane windows, by the bit of the colour number each plane holds.
constexpr uint16_t kPlaneSegments[kPlaneCount] = {0xA800, 0xB000, 0xB800, 0xE000};

// I/O ports the display uses.
constexpr uint16_t kPortDrawBank = 0xA6;       // bank the plane windows reach: 0 or 1
constexpr uint16_t kPortModeFlipFlop = 0x6A;   // 1: 16-colour analog mode, 0: 8-colour mode
constexpr uint16_t kPortPaletteEntry = 0xA8;   // analog palette entry number 0..15
constexpr uint16_t kPortPaletteGreen = 0xAA;   // level 0..15 of the selected entry
constexpr uint16_t kPortPaletteRed = 0xAC;
constexpr uint16_t kPortPaletteBlue = 0xAE;

// Graphics BIOS functions (AH of interrupt 18h).
constexpr uint8_t kBiosGraphicsOn = 0x40;
constexpr uint8_t kBiosDisplayArea = 0x42;  // CH 0xC0: 640×400 showing bank 0, 0xD0: bank 1
constexpr uint8_t kBiosTextOn = 0x0C;
constexpr uint8_t kBiosTextOff = 0x0D;

// What function 07h gives when standard input (or the script) has ended.
constexpr int kEndOfInput = -1;

struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
    bool operator==(const FarAddress&) const = default;
};

// One entry of the record.
enum class MachineAction : uint8_t { portWrite, biosCall, keyRead };

struct MachineEvent {
    MachineAction action = MachineAction::portWrite;
    uint16_t code = 0;  // the port, the BIOS function (AH), 0 for a key
    int value = 0;      // the byte written, CH, or the key read (kEndOfInput at the end)
    bool operator==(const MachineEvent&) const = default;
};

constexpr MachineEvent portWriteEvent(uint16_t port, uint8_t value) {
    return {MachineAction::portWrite, port, value};
}
constexpr MachineEvent biosCallEvent(uint8_t ah, uint8_t ch = 0) { return {MachineAction::biosCall, ah, ch}; }
constexpr MachineEvent keyReadEvent(int key) { return {MachineAction::keyRead, 0, key}; }

struct AnalogLevels {
    uint8_t green = 0, red = 0, blue = 0;  // 0..15 each
    bool operator==(const AnalogLevels&) const = default;
};

// The state of the machine. Only the operations below change it.
struct Pc98Machine {
    uint8_t drawBank = 0;       // bank the plane windows reach (port 0xA6)
    uint8_t shownBank = 0;      // bank on the screen (BIOS 42h)
    bool graphicsOn = false;    // graphics display (BIOS 40h)
    bool textOn = true;         // text display (BIOS 0Ch, 0Dh)
    bool analogMode = false;    // 16-colour analog mode (port 0x6A)
    uint8_t paletteEntry = 0;   // entry the level ports write to (port 0xA8)
    AnalogLevels palette[16];   // the analog palette
    uint8_t graphics[kBankCount][kPlaneCount][kPlaneBytes];
    uint8_t memory[kConventionalBytes];
    std::vector<MachineEvent> record;
};

const Pc98Machine& pc98Machine();

// Back to the state after power-on with zeroed memory and an empty record. Keys then
// come from an empty script, so a read gives kEndOfInput until keys are scripted.
void resetPc98Machine();

// OUT to an I/O port.
void outPort(uint16_t port, uint8_t value);

// Interrupt 18h with AH and CH; other registers are not used by these functions.
void graphicsBios(uint8_t ah, uint8_t ch = 0);

// Byte and little-endian word access by segment and offset; an offset runs on within
// its segment's 64 KB as on the processor.
uint8_t peekByte(uint16_t segment, uint16_t offset);
void pokeByte(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t peekWord(uint16_t segment, uint16_t offset);
void pokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Function 52h: ES:BX of the DOS list of lists. The word at ES:(BX - 2) is the
// segment of the first memory control block.
FarAddress dosListOfLists();

// Function 07h: the next key without echo, or kEndOfInput. Keys come from the script
// when one is set, otherwise from standard input (raw for the read when it is a
// terminal).
int dosReadKey();

// Keys for the following reads; when they run out, reads give kEndOfInput.
void scriptKeys(const std::string& keys);
// Reads from standard input from now on.
void readKeysFromStandardInput();
