// The search for the chain of a change point: the path down the following lines,
// one step a line (x moves by -2 to +2), through pixels of the change point's colour,
// that saves the most bits.
//
// A step costs its code (2 bits for 0 and +-1, 4 for +-2) and the chain its end code
// (3 bits); every edge it reaches that no chain has reached yet saves a change point
// (edgeGain bits, the caller's estimate). A path may go through pixels that need no
// mark, to reach edges further down, and through pixels that an earlier chain has
// marked already: a mark only ever names a pixel of the same colour above, so
// marking a pixel again changes nothing it gives.
//
// The search goes line by line and keeps, for each x, the best path that ends there
// (the best of the five ways into it). Paths more than the slack below the best
// found so far are dropped, and at most kMaxPaths are carried into the next line,
// so a flat area of one colour costs a few lines and not the whole picture.
#pragma once

#include <cstdint>
#include <vector>

class ChainSearch {
public:
    // codes: the picture in reading order; marks: one byte a pixel, 0 or the code of
    // the chain mark, updated by markChain.
    ChainSearch(int width, int height, const uint32_t* codes, uint8_t* marks, int edgeGain);

    // The best chain from the change point (x, y) as its x moves (-2 to +2), empty
    // when no chain saves anything.
    const std::vector<int8_t>& find(int x, int y);

    // Marks the pixels of a chain from (x, y) in the code map: each with the code that
    // names the pixel above it on the chain (4 minus its move).
    void markChain(int x, int y, const std::vector<int8_t>& steps);

    // Bits of a step's code.
    static int stepBits(int move) { return move == 2 || move == -2 ? 4 : 2; }
    static constexpr int kEndBits = 3;
    static constexpr int kMaxPaths = 24;
    // How far below the best path a path may fall and still be followed: about three
    // steps through pixels that need no mark. Following paths further, across longer
    // gaps, makes chains that take edges other chains reach more cheaply (measured on
    // the corpus: larger slacks make the files larger).
    static constexpr int kSlack = 7;

private:
    struct Path {
        int x;
        int score;
        int node;  // its last point in nodes_
    };
    struct Node {
        int x;
        int parent;  // -1 for the change point
    };

    bool isOpenEdge(std::size_t q) const {
        return marks_[q] == 0 && (q == 0 || codes_[q] != codes_[q - 1]);
    }

    int width_;
    int height_;
    const uint32_t* codes_;
    uint8_t* marks_;
    int edgeGain_;
    std::vector<Path> current_;
    std::vector<Path> next_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> seenAt_;   // per x: the line stamp when a path last reached it
    std::vector<int> pathAt_;        // per x: its index in next_
    uint32_t stamp_ = 0;
    std::vector<int8_t> steps_;
};
