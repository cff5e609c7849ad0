// The emulated PC-9801: state, memory map, ports, graphics BIOS and DOS functions.
#include "platform/pc98_machine.h"

#include <cstring>
#include <deque>

#include "platform/terminal_keys.h"

namespace {

Pc98Machine machine;

// Where this machine's DOS keeps its list of lists (ES:BX of function 52h).
constexpr FarAddress kListOfLists{0x0060, 0x0026};

// Keys of the script; when scripted is off, keys come from standard input.
bool scripted = false;
std::deque<int> keyScript;

// The byte behind a linear address, or nullptr where the machine has no memory.
uint8_t* byteAt(uint16_t segment, uint16_t offset) {
    uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
    if (linear < kConventionalBytes) return &machine.memory[linear];
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        uint32_t base = static_cast<uint32_t>(kPlaneSegments[plane]) * 16;
        if (linear >= base && linear - base < static_cast<uint32_t>(kPlaneBytes)) {
            return &machine.graphics[machine.drawBank][plane][linear - base];
        }
    }
    return nullptr;
}

}  // namespace

const Pc98Machine& pc98Machine() { return machine; }

void resetPc98Machine() {
    machine.drawBank = 0;
    machine.shownBank = 0;
    machine.graphicsOn = false;
    machine.textOn = true;
    machine.analogMode = false;
    machine.paletteEntry = 0;
    for (AnalogLevels& entry : machine.palette) entry = AnalogLevels{};
    std::memset(machine.graphics, 0, sizeof machine.graphics);
    std::memset(machine.memory, 0, sizeof machine.memory);
    machine.record.clear();
    scripted = true;
    keyScript.clear();
}

void outPort(uint16_t port, uint8_t value) {
    machine.record.push_back(portWriteEvent(port, value));
    AnalogLevels& entry = machine.palette[machine.paletteEntry];
    switch (port) {
        case kPortDrawBank: machine.drawBank = value & 1; break;
        case kPortModeFlipFlop:
            // The port sets one mode flip-flop per value; 0 and 1 are the colour mode.
            if (value <= 1) machine.analogMode = value == 1;
            break;
        case kPortPaletteEntry: machine.paletteEntry = value & 0x0F; break;
        case kPortPaletteGreen: entry.green = value & 0x0F; break;
        case kPortPaletteRed: entry.red = value & 0x0F; break;
        case kPortPaletteBlue: entry.blue = value & 0x0F; break;
        default: break;  // a port this machine does not model
    }
}

void graphicsBios(uint8_t ah, uint8_t ch) {
    machine.record.push_back(biosCallEvent(ah, ch));
    switch (ah) {
        case kBiosGraphicsOn: machine.graphicsOn = true; break;
        case kBiosDisplayArea:
            // Bits 7-6 of CH choose the lines shown (both set: all 400), bit 4 the bank.
            if ((ch & 0xC0) == 0xC0) machine.shownBank = (ch >> 4) & 1;
            break;
        case kBiosTextOn: machine.textOn = true; break;
        case kBiosTextOff: machine.textOn = false; break;
        default: break;
    }
}

uint8_t peekByte(uint16_t segment, uint16_t offset) {
    const uint8_t* byte = byteAt(segment, offset);
    return byte != nullptr ? *byte : 0xFF;
}

void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    if (uint8_t* byte = byteAt(segment, offset)) *byte = value;
}

uint16_t peekWord(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peekByte(segment, offset) | peekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    pokeByte(segment, offset, static_cast<uint8_t>(value));
    pokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

FarAddress dosListOfLists() { return kListOfLists; }

int dosReadKey() {
    int key = kEndOfInput;
    if (!scripted) {
        key = readTerminalKey();
    } else if (!keyScript.empty()) {
        key = keyScript.front();
        keyScript.pop_front();
    }
    machine.record.push_back(keyReadEvent(key));
    return key;
}

void scriptKeys(const std::string& keys) {
    scripted = true;
    for (char c : keys) keyScript.push_back(static_cast<unsigned char>(c));
}

void readKeysFromStandardInput() {
    scripted = false;
    keyScript.clear();
}
