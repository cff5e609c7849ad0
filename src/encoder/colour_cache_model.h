// The decoder's colour cache as the encoder must see it (pic/colour_readers.h): 128
// slots in a circular list, the head the most recently used, next of the head the one
// a new colour overwrites. The file names slots, not places in the order, so every
// use and every new colour moves the model exactly as it moves the decoder.
//
// The model keeps the slots in their order of use, most recent first, with each
// one's code beside it: the most recent slot holding a code is then the first match
// of one pass over 128 codes, which goes 16 at a time where the machine can.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "pic/colour_readers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class ColourCacheModel {
public:
    static constexpr int kSlots = kCacheSlots;

    ColourCacheModel() {
        // The decoder starts with the head at slot 0 and the order going back from it
        // through 127, 126, ... to 1, the next to be overwritten; all of them black.
        order_[0] = 0;
        for (int k = 1; k < kSlots; ++k) order_[k] = static_cast<uint8_t>(kSlots - k);
    }

    // The place in the order (0 the most recent) of the most recent slot holding the
    // code, or -1.
    int place(uint32_t code) const {
#if defined(__SSE2__)
        const __m128i key = _mm_set1_epi32(static_cast<int>(code));
        for (int k = 0; k < kSlots; k += 16) {
            auto match = [&](int at) {
                __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inOrder_.data() + at));
                return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(codes, key)));
            };
            int mask = match(k) | match(k + 4) << 4 | match(k + 8) << 8 | match(k + 12) << 12;
            if (mask != 0) return k + __builtin_ctz(static_cast<unsigned>(mask));
        }
        return -1;
#else
        for (int k = 0; k < kSlots; ++k)
            if (inOrder_[static_cast<std::size_t>(k)] == code) return k;
        return -1;
#endif
    }

    // The slot at that place in the order, and its code.
    int slotAt(int k) const { return order_[static_cast<std::size_t>(k)]; }
    uint32_t codeAt(int k) const { return inOrder_[static_cast<std::size_t>(k)]; }

    // The slot at that place becomes the most recent, as cacheUseAt moves it.
    void useAt(int k) {
        uint8_t slot = order_[static_cast<std::size_t>(k)];
        uint32_t code = inOrder_[static_cast<std::size_t>(k)];
        std::memmove(order_.data() + 1, order_.data(), static_cast<std::size_t>(k));
        std::memmove(inOrder_.data() + 1, inOrder_.data(), static_cast<std::size_t>(k) * sizeof(uint32_t));
        order_[0] = slot;
        inOrder_[0] = code;
    }

    // A new colour goes into the least recently used slot, which becomes the head;
    // gives it.
    int insert(uint32_t code) {
        useAt(kSlots - 1);
        inOrder_[0] = code;
        return order_[0];
    }

    int head() const { return order_[0]; }

private:
    std::array<uint8_t, kSlots> order_{};     // slot numbers, most recently used first
    std::array<uint32_t, kSlots> inOrder_{};  // their codes, in the same order
};
