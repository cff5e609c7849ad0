// The walk over the change points: colours through the modelled cache, chains from
// the chain search, run lengths to the next edge that no chain has reached.
#include "encoder/picture_data.h"

#include <vector>

#include "encoder/chain_search.h"
#include "encoder/colour_cache_model.h"

namespace {

// The bits a chain step's code is written with.
void putStep(PicBitStream& out, int move) {
    switch (move) {
        case +1: out.put(0b11, 2); break;
        case 0: out.put(0b10, 2); break;
        case -1: out.put(0b01, 2); break;
        case +2: out.put(0b0011, 4); break;
        default: out.put(0b0010, 4); break;
    }
}

constexpr int kSlotBits = 1 + 7;  // a cache hit: the flag and the slot number

// What a change point that a chain saves would have cost, on the whole: its colour
// (a cache hit, for the cached codings, as colours met along edges are mostly
// recent ones), the chain flag, and the bits that splitting a run adds to the run
// lengths (about 2: short runs split for nothing, long ones for several bits).
int edgeGainOf(const PictureDataInput& input) {
    int colour = input.cached ? kSlotBits : input.codeBits;
    return colour + 1 + 2;
}

}  // namespace

void writePictureData(const PictureDataInput& input, PicBitStream& out, PictureDataStats* stats) {
    PictureDataStats counted;
    const std::size_t count = static_cast<std::size_t>(input.width) * static_cast<std::size_t>(input.height);
    putRunLength(out, 1);
    if (count == 0) return;
    std::vector<uint8_t> marks(count, 0);
    ChainSearch chains(input.width, input.height, input.codes, marks.data(), edgeGainOf(input));
    ColourCacheModel cache;
    const uint32_t* codes = input.codes;
    const std::size_t width = static_cast<std::size_t>(input.width);

    for (std::size_t p = 0; p < count;) {
        ++counted.changePoints;
        uint32_t code = codes[p];
        if (input.cached) {
            // A slot costs 8 bits, a new colour 1 + its fields: at every cached depth
            // (12 bits and more) the slot is cheaper whenever the colour is there.
            int place = cache.place(code);
            if (place >= 0) {
                out.put(1u << 7 | static_cast<uint32_t>(cache.slotAt(place)), kSlotBits);
                cache.useAt(place);
                ++counted.cacheHits;
            } else {
                out.put(0, 1);
                out.put(code, input.codeBits);
                cache.insert(code);
                ++counted.newColours;
            }
        } else {
            out.put(code, input.codeBits);
        }

        int x = static_cast<int>(p % width);
        int y = static_cast<int>(p / width);
        const std::vector<int8_t>& steps = chains.find(x, y);
        if (steps.empty()) {
            out.put(0, 1);
        } else {
            out.put(1, 1);
            for (int8_t move : steps) putStep(out, move);
            out.put(0, ChainSearch::kEndBits);
            chains.markChain(x, y, steps);
            ++counted.chains;
            counted.chainSteps += static_cast<long>(steps.size());
        }

        // The next change point: the next pixel that differs from the one before it
        // and that no chain has marked.
        std::size_t q = p + 1;
        while (q < count && (codes[q] == codes[q - 1] || marks[q] != 0)) ++q;
        putRunLength(out, static_cast<uint32_t>(q - p));
        p = q;
    }
    if (stats != nullptr) *stats = counted;
}
