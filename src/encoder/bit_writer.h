// The bit stream of a PIC file as the encoder writes it: fields most significant bit
// first, packed into bytes in the order the decoder's bit reader takes them
// (pic/bit_reader.h), the last byte padded with zero bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PicBitStream {
public:
    // The low `count` bits of value, 0 to 32, most significant first.
    void put(uint32_t value, int count) {
        if (count <= 0) return;
        if (count < 32) value &= (uint32_t{1} << count) - 1;
        pending_ = pending_ << count | value;
        pendingBits_ += count;
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            bytes_.push_back(static_cast<uint8_t>(pending_ >> pendingBits_));
        }
    }
    void putByte(uint8_t value) { put(value, 8); }
    void putWord(uint16_t value) { put(value, 16); }

    std::size_t bitCount() const { return bytes_.size() * 8 + static_cast<std::size_t>(pendingBits_); }

    // The bytes, the last one padded with zeros; the stream is empty afterwards.
    std::vector<uint8_t> finish() {
        if (pendingBits_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
        pending_ = 0;
        pendingBits_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t pending_ = 0;  // bits not yet in a whole byte, below 8 after each put
    int pendingBits_ = 0;
};

// The bits of a run length in the variable-length code: for a length with b value
// bits (2^b - 1 to 2^(b+1) - 2), b - 1 one bits, a zero and the b bits, 2b in all.
inline int lengthCodeBits(uint32_t length) {
    int b = 1;
    while (b < 32 && static_cast<uint64_t>(length) > (uint64_t{1} << (b + 1)) - 2) ++b;
    return 2 * b;
}

// Writes a run length of at least 1 in that code.
inline void putRunLength(PicBitStream& out, uint32_t length) {
    int b = lengthCodeBits(length) / 2;
    // b - 1 ones and the zero; b is at most 32, so the ones are written in two parts.
    int ones = b - 1;
    if (ones > 16) {
        out.put(0xFFFF, 16);
        ones -= 16;
    }
    out.put(((uint32_t{1} << ones) - 1) << 1, ones + 1);
    out.put(static_cast<uint32_t>(static_cast<uint64_t>(length) - ((uint64_t{1} << b) - 1)), b);
}
