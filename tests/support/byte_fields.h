// Numbers read back from the bytes of a written file, for checking a layout at its
// offsets. A byte past the end reads as 0x100, so a short file never passes a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline uint32_t byteAt(const std::string& bytes, std::size_t offset) {
    return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0x100;
}
inline uint32_t le16(const std::string& b, std::size_t o) { return byteAt(b, o) | byteAt(b, o + 1) << 8; }
inline uint32_t le32(const std::string& b, std::size_t o) { return le16(b, o) | le16(b, o + 2) << 16; }
inline uint32_t be16(const std::string& b, std::size_t o) { return byteAt(b, o) << 8 | byteAt(b, o + 1); }
inline uint32_t be32(const std::string& b, std::size_t o) { return be16(b, o) << 16 | be16(b, o + 2); }

// True when every byte of [from, to) is zero.
inline bool allZero(const std::string& bytes, std::size_t from, std::size_t to) {
    return bytes.size() >= to && bytes.substr(from, to - from).find_first_not_of('\0') == std::string::npos;
}
