// Little- and big-endian stores of 16- and 32-bit values into byte buffers, the
// put helpers of the writers' headers: little-endian for BMP, PMT, PMY, DJP and
// TIFF in II order, big-endian for TIFF in MM order and PNG's chunks.
#pragma once

#include <cstdint>

// Shifts and casts fix the byte order whatever the host's own, and p needs no alignment; putLe32
// stores 0x11223344 as 44 33 22 11, putBe32 as 11 22 33 44.
inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    putLe16(p, static_cast<uint16_t>(v));
    putLe16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void putBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void putBe32(uint8_t* p, uint32_t v) {
    putBe16(p, static_cast<uint16_t>(v >> 16));
    putBe16(p + 2, static_cast<uint16_t>(v));
}
