// Chains and the code map: a chain carries the colour of a change point down the
// following lines, one step a line, and every point it reaches is marked in the
// 4-bit code map with the code that points back at the point above it (see
// reconstruct.h for the steps and their codes).
#pragma once

#include <cstdint>

#include "pic/bit_reader.h"
#include "pic/pic_image.h"

// The 4-bit code of pixel x in a code-map row: the high half of byte x/2 for even x,
// the low half for odd x. x is within the row; the decoder calls these as they are.
inline int codeIn(const uint8_t* row, unsigned x) { return row[x >> 1] >> ((~x & 1) << 2) & 0x0F; }

// Marks pixel x of a code-map row with code (0 to 15), keeping the other half of its
// byte.
inline void markCode(uint8_t* row, unsigned x, unsigned code) {
    uint8_t& cell = row[x >> 1];
    unsigned shift = (~x & 1) << 2;
    cell = static_cast<uint8_t>((cell & ~(0x0Fu << shift)) | code << shift);
}

// The code of pixel (x, y) in the picture's code map, for any x and y: a pixel off
// the decoded lines is left as it is and reads as 0. setCode keeps the low 4 bits of
// code.
void setCode(PicImage& picture, int x, int y, int code);
int getCode(const PicImage& picture, int x, int y);

// A chain step by the next four bits: the bits it takes (high half) and the code it
// leaves in the map (low half), which is 4 minus the step's move of x; code 0 is the
// end of the chain.
inline constexpr uint8_t kChainSteps[16] = {
    0x30, 0x30,              // 000x  end of chain
    0x46,                    // 0010  x - 2
    0x42,                    // 0011  x + 2
    0x25, 0x25, 0x25, 0x25,  // 01xx  x - 1
    0x24, 0x24, 0x24, 0x24,  // 10xx  x
    0x23, 0x23, 0x23, 0x23,  // 11xx  x + 1
};

// The start of a chain by the ten bits that follow its flag, for the plain walk, which
// reads it from the bits it has loaded for the change point: the steps that the ten
// bits hold whole (at most three), their codes, and the bits they take, with the end
// code when it comes after them within the ten bits. A chain that does not end there
// goes on from the bits after the steps (takeChain).
struct ChainStart {
    uint8_t steps = 0;       // whole steps in the ten bits, up to three
    uint8_t bits = 0;        // bits of the steps, and of the end code when it is there
    bool ended = false;      // the end code follows the steps within the ten bits
    uint8_t codes[3] = {};   // each step's code (kChainSteps)
};

constexpr ChainStart chainStartOf(unsigned tenBits) {
    ChainStart start;
    for (;;) {
        // The next code with zeros after the ten bits; it counts only when it lies
        // within them.
        const unsigned next = (tenBits << start.bits >> 6) & 0x0F;
        const uint8_t step = kChainSteps[next];
        const int length = step >> 4, code = step & 0x0F;
        if (start.bits + length > 10) return start;
        if (code == 0) {
            start.ended = true;
            start.bits = static_cast<uint8_t>(start.bits + length);
            return start;
        }
        if (start.steps == 3) return start;
        start.codes[start.steps++] = static_cast<uint8_t>(code);
        start.bits = static_cast<uint8_t>(start.bits + length);
    }
}

struct ChainStarts {
    ChainStart of[1024];
};
constexpr ChainStarts makeChainStarts() {
    ChainStarts starts;
    for (unsigned i = 0; i < 1024; ++i) starts.of[i] = chainStartOf(i);
    return starts;
}
inline constexpr ChainStarts kChainStarts = makeChainStarts();

// How a line is walked: plainly; with the detailed trace, told after each field;
// or for a source that may wait, where a chain step read partly from the zeros that
// stand in for bytes still to come marks nothing (the line is decoded again from
// its start once they have come, and a mark made of those zeros would stay).
enum class WalkKind { plain, traced, resumable };

// Reads the chain of the change point (x, y) from bit pos of the reader (which the
// caller holds, see bit_reader.h) up to its end code, marking the code map below the
// point, and gives the position after it. A traced walk tells each step and the end
// to the detailed trace. Each step goes one line down and marks the new point with
// the code that points back at the previous one. A step may leave the line (x below
// 0 or at the width or beyond) only in a damaged file: such a point gets no mark,
// but the chain goes on being read, and may come back into the line. Points below
// the last decoded line are not stored either. The position is kept wider than 16
// bits so that no chain, however long, can wrap it round into the picture again.
template <WalkKind Kind>
[[gnu::always_inline]] inline uint32_t takeChain(PicImage& picture, uint32_t pos, long x, long y) {
    BitReader& in = picture.in;
    uint8_t* const* rows = picture.decoder.codeMap.rows.get();
    const unsigned long width = static_cast<unsigned long>(picture.width);
    const long lines = picture.lines;
    for (long steps = 0;; ++steps) {
        makeRoom(in, pos);
        uint8_t step = kChainSteps[peekBits(in.buffer.get(), pos) >> 60];
        pos += step >> 4;
        unsigned code = step & 0x0Fu;
        if (code == 0) {
            if constexpr (Kind == WalkKind::traced) traceAt(picture, pos, Event::chainEndTrace, steps);
            return pos;
        }
        ++y;
        x += 4 - static_cast<long>(code);
        bool own = Kind != WalkKind::resumable || pos <= in.markLimit;
        if (y < lines && static_cast<unsigned long>(x) < width && own)
            markCode(rows[y], static_cast<unsigned>(x), code);
        if constexpr (Kind == WalkKind::traced) traceAt(picture, pos, Event::chainStepTrace, x, y);
    }
}
