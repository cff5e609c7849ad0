// The decoder's colour cache as the encoder must see it (pic/colour_readers.h): 128
// slots in a circular list, the head the most recently used, next of the head the one
// a new colour overwrites. The file names slots, not places in the order, so every
// use and every new colour moves the model exactly as it moves the decoder.
#pragma once

#include <array>
#include <cstdint>

class ColourCacheModel {
public:
    static constexpr int kSlots = 128;

    ColourCacheModel() {
        for (int i = 0; i < kSlots; ++i) {
            next_[i] = static_cast<uint8_t>((i + 1) % kSlots);
            prev_[i] = static_cast<uint8_t>((i + kSlots - 1) % kSlots);
            // From the head, slot 0, back through 127, 126, ... to 1, the next to go.
            stamp_[i] = i == 0 ? kSlots : static_cast<uint32_t>(i);
        }
        clock_ = kSlots;
    }

    // The most recently used slot holding the code, or -1. The comparison runs over
    // all slots without a jump, so that the compiler can do it many at a time.
    int find(uint32_t code) const {
        uint64_t low = 0, high = 0;
        for (int i = 0; i < 64; ++i) low |= static_cast<uint64_t>(codes_[i] == code) << i;
        for (int i = 0; i < 64; ++i) high |= static_cast<uint64_t>(codes_[64 + i] == code) << i;
        int best = -1;
        uint32_t bestStamp = 0;
        auto pick = [&](uint64_t mask, int base) {
            while (mask != 0) {
                int slot = base + __builtin_ctzll(mask);
                mask &= mask - 1;
                if (stamp_[slot] >= bestStamp) {
                    bestStamp = stamp_[slot];
                    best = slot;
                }
            }
        };
        pick(low, 0);
        pick(high, 64);
        return best;
    }

    // The slot becomes the most recent, as cacheUseAt moves it.
    void use(int slot) {
        stamp_[slot] = ++clock_;
        if (slot == head_) return;
        prev_[next_[slot]] = prev_[slot];
        next_[prev_[slot]] = next_[slot];
        prev_[next_[head_]] = static_cast<uint8_t>(slot);
        next_[slot] = next_[head_];
        next_[head_] = static_cast<uint8_t>(slot);
        prev_[slot] = static_cast<uint8_t>(head_);
        head_ = slot;
    }

    // A new colour goes into the slot after the head, which becomes the head; gives it.
    int insert(uint32_t code) {
        head_ = next_[head_];
        codes_[head_] = code;
        stamp_[head_] = ++clock_;
        return head_;
    }

    int head() const { return head_; }
    uint32_t codeAt(int slot) const { return codes_[slot]; }

private:
    std::array<uint32_t, kSlots> codes_{};   // all black at the start, as in the decoder
    std::array<uint8_t, kSlots> next_{};
    std::array<uint8_t, kSlots> prev_{};
    std::array<uint32_t, kSlots> stamp_{};   // when each slot was last used, for find
    uint32_t clock_ = 0;
    int head_ = 0;
};
