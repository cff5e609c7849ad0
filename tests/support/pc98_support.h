// Helpers for tests of the emulated PC-9801: laying out a DOS memory-control-block
// chain, slicing the machine's record, and printing its events readably when a
// comparison fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc98_machine.h"

using Events = std::vector<MachineEvent>;

// The tag of the resident palette block with its zero byte.
inline std::string paletteTag() { return std::string("pal98 grb", 10); }

// Makes the segment the first block of the chain that function 52h leads to.
inline void setFirstMemoryBlock(uint16_t segment) {
    FarAddress lists = dosListOfLists();
    pokeWord(lists.segment, static_cast<uint16_t>(lists.offset - 2), segment);
}

// A control block at the segment (type, owner, size in paragraphs) with the bytes of
// its data from the next paragraph on.
inline void putMemoryBlock(uint16_t segment, char type, uint16_t owner, uint16_t paragraphs,
                           const std::string& data = {}) {
    pokeByte(segment, 0, static_cast<uint8_t>(type));
    pokeWord(segment, 1, owner);
    pokeWord(segment, 3, paragraphs);
    for (std::size_t i = 0; i < data.size(); ++i) {
        pokeByte(static_cast<uint16_t>(segment + 1), static_cast<uint16_t>(i), static_cast<uint8_t>(data[i]));
    }
}

// The events recorded since the record held mark entries.
inline Events recordSince(std::size_t mark) {
    const Events& record = pc98Machine().record;
    return Events(record.begin() + static_cast<std::ptrdiff_t>(mark), record.end());
}

inline Events join(std::initializer_list<Events> parts) {
    Events all;
    for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline void PrintTo(const MachineEvent& event, std::ostream* os) {
    switch (event.action) {
        case MachineAction::portWrite: *os << "out " << std::hex << event.code << "h," << event.value; break;
        case MachineAction::biosCall: *os << "int18 " << std::hex << event.code << "h ch=" << event.value; break;
        case MachineAction::keyRead: *os << "key " << std::dec << event.value; break;
    }
    *os << std::dec;
}
