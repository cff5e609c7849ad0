// The chain search: a best-path search down the lines below a change point.
#include "encoder/chain_search.h"

#include <algorithm>

namespace {

// The steps in the order they are tried: among paths of one score into a pixel the
// cheaper and straighter step wins.
constexpr int kMoves[] = {0, +1, -1, +2, -2};

}  // namespace

ChainSearch::ChainSearch(int width, int height, const uint32_t* codes, uint8_t* marks, int edgeGain)
    : width_(width), height_(height), codes_(codes), marks_(marks), edgeGain_(edgeGain),
      
      seenAt_(static_cast<std::size_t>(width), 0), pathAt_(static_cast<std::size_t>(width), 0) {}

const std::vector<int8_t>& ChainSearch::find(int x, int y) {
    steps_.clear();
    const std::size_t w = static_cast<std::size_t>(width_);
    const uint32_t colour = codes_[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    // A chain needs a first step: most change points of a busy picture have no pixel
    // of their colour below them at all.
    if (y + 1 >= height_) return steps_;
    const uint32_t* below = codes_ + static_cast<std::size_t>(y + 1) * w;
    bool any = false;
    for (int move : kMoves) {
        int nx = x + move;
        if (nx >= 0 && nx < width_ && below[nx] == colour) any = true;
    }
    if (!any) return steps_;

    nodes_.clear();
    nodes_.push_back({x, -1});
    current_.clear();
    current_.push_back({x, 0, 0});
    int bestScore = 0;
    int bestNode = 0;
    for (int line = y + 1; line < height_ && !current_.empty(); ++line) {
        const std::size_t row = static_cast<std::size_t>(line) * w;
        const uint32_t* codes = codes_ + row;
        ++stamp_;
        next_.clear();
        for (const Path& path : current_) {
            for (int move : kMoves) {
                int nx = path.x + move;
                if (nx < 0 || nx >= width_ || codes[nx] != colour) continue;
                int score = path.score - stepBits(move) + (isOpenEdge(row + static_cast<std::size_t>(nx)) ? edgeGain_ : 0);
                std::size_t at = static_cast<std::size_t>(nx);
                if (seenAt_[at] != stamp_) {
                    seenAt_[at] = stamp_;
                    pathAt_[at] = static_cast<int>(next_.size());
                    next_.push_back({nx, score, path.node});
                } else if (score > next_[static_cast<std::size_t>(pathAt_[at])].score) {
                    Path& known = next_[static_cast<std::size_t>(pathAt_[at])];
                    known.score = score;
                    known.node = path.node;
                }
            }
        }
        // Each surviving path gets its point on this line; the best so far may move.
        current_.clear();
        for (const Path& path : next_) {
            if (path.score < bestScore - kSlack) continue;
            int node = static_cast<int>(nodes_.size());
            nodes_.push_back({path.x, path.node});
            current_.push_back({path.x, path.score, node});
            if (path.score > bestScore) {
                bestScore = path.score;
                bestNode = node;
            }
        }
        // The best one may have come after paths that it now leaves too far behind.
        std::erase_if(current_, [&](const Path& path) { return path.score < bestScore - kSlack; });
        if (current_.size() > static_cast<std::size_t>(kMaxPaths)) {
            std::nth_element(current_.begin(), current_.begin() + kMaxPaths, current_.end(),
                             [](const Path& a, const Path& b) { return a.score > b.score; });
            current_.resize(kMaxPaths);
        }
    }
    if (bestScore <= kEndBits) return steps_;
    for (int node = bestNode; nodes_[static_cast<std::size_t>(node)].parent >= 0;
         node = nodes_[static_cast<std::size_t>(node)].parent) {
        const Node& point = nodes_[static_cast<std::size_t>(node)];
        steps_.push_back(static_cast<int8_t>(point.x - nodes_[static_cast<std::size_t>(point.parent)].x));
    }
    std::reverse(steps_.begin(), steps_.end());
    return steps_;
}

void ChainSearch::markChain(int x, int y, const std::vector<int8_t>& steps) {
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int8_t move : steps) {
        x += move;
        ++y;
        marks_[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = static_cast<uint8_t>(4 - move);
    }
}
