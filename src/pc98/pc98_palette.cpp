// Setting the analog palette and finding the resident palette block.
#include "pc98/pc98_palette.h"

namespace {

constexpr char kTag[] = "pal98 grb";
constexpr uint16_t kBrightnessOffset = 10;
constexpr uint16_t kLevelsOffset = 16;

// A memory control block: type, owner word, size word in paragraphs; its block's data
// starts at the next paragraph.
constexpr uint16_t kTypeOffset = 0;
constexpr uint16_t kOwnerOffset = 1;
constexpr uint16_t kSizeOffset = 3;

// level × percent / 100, kept within 0..15.
uint8_t scaled(int level, int percent) {
    int value = level * percent / 100;
    if (value > 15) value = 15;
    if (value < 0) value = 0;
    return static_cast<uint8_t>(value);
}

void setHardwareEntry(int entry, int green, int red, int blue, int percent) {
    outPort(kPortPaletteEntry, static_cast<uint8_t>(entry));
    outPort(kPortPaletteGreen, scaled(green, percent));
    outPort(kPortPaletteRed, scaled(red, percent));
    outPort(kPortPaletteBlue, scaled(blue, percent));
}

// The zero-terminated text at the start of the segment is the tag, zero included.
bool holdsTag(uint16_t segment) {
    for (uint16_t i = 0; i < sizeof kTag; ++i) {
        if (peekByte(segment, i) != static_cast<uint8_t>(kTag[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<FarAddress> findPaletteBlock() {
    FarAddress lists = dosListOfLists();
    uint32_t segment = peekWord(lists.segment, static_cast<uint16_t>(lists.offset - 2));
    // Each step moves to a higher segment and a segment past 0xFFFF ends the walk, so
    // even a damaged chain ends. A type byte other than 'M' or 'Z' is a damaged block:
    // nothing behind it can be trusted.
    while (segment < 0xFFFF) {
        auto s = static_cast<uint16_t>(segment);
        uint8_t type = peekByte(s, kTypeOffset);
        if (type != 'M' && type != 'Z') return std::nullopt;
        auto data = static_cast<uint16_t>(s + 1);
        if (peekWord(s, kOwnerOffset) != 0 && holdsTag(data)) return FarAddress{data, 0};
        if (type == 'Z') return std::nullopt;
        segment += peekWord(s, kSizeOffset) + 1u;
    }
    return std::nullopt;
}

void loadPalette(const uint8_t* palette, int percent) {
    std::optional<FarAddress> block = findPaletteBlock();
    if (block) {
        pokeByte(block->segment, kBrightnessOffset, static_cast<uint8_t>(percent));
        for (int i = 0; i < 16; ++i) {
            const uint8_t* entry = palette + 3 * i;
            auto at = static_cast<uint16_t>(kLevelsOffset + 3 * i);
            pokeByte(block->segment, at, entry[1] / 16);
            pokeByte(block->segment, static_cast<uint16_t>(at + 1), entry[0] / 16);
            pokeByte(block->segment, static_cast<uint16_t>(at + 2), entry[2] / 16);
        }
    }
    for (int i = 0; i < 16; ++i) {
        const uint8_t* entry = palette + 3 * i;
        setHardwareEntry(i, entry[1] / 16, entry[0] / 16, entry[2] / 16, percent);
    }
}

void setBrightness(int percent) {
    std::optional<FarAddress> block = findPaletteBlock();
    if (!block) return;
    pokeByte(block->segment, kBrightnessOffset, static_cast<uint8_t>(percent));
    for (int i = 0; i < 16; ++i) {
        auto at = static_cast<uint16_t>(kLevelsOffset + 3 * i);
        setHardwareEntry(i, peekByte(block->segment, at), peekByte(block->segment, static_cast<uint16_t>(at + 1)),
                         peekByte(block->segment, static_cast<uint16_t>(at + 2)), percent);
    }
}
