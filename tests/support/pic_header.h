// The bytes of a PIC header written by hand, for the small fixtures of layout edge
// cases and hostile files: the fixed part of the file up to its header words.
#pragma once

#include <cstdint>
#include <string>

// A 16-bit number as the header writes it, big-endian.
inline std::string be16(uint16_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// The fixed part of a PIC file up to the end of the header words.
inline std::string picHeader(const std::string& comment, uint16_t typeWord, uint16_t depth, uint16_t width,
                             uint16_t height) {
    return std::string("PIC")   // ID
           + comment            // comment
           + "\x1A" + std::string(1, '\0')  // terminator, separator
           + be16(typeWord)     // machine in bits 0-3, mode in bits 4-7
           + be16(depth)        // bits per pixel
           + be16(width)        // pixels per line
           + be16(height);      // lines
}
