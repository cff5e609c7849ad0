// Wu's boxes, the k-means iterations in the palette's levels, the nearest-colour
// search and the mapping of pixels with and without error diffusion.
#include "encoder/quantiser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace {

uint32_t packedOf(PicPaletteColour c) {
    return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}

// --- Wu's boxes --------------------------------------------------------------------

// The pixels of a part of the colour space: their count, the sums of their red, green
// and blue, and the sum of their squared lengths.
struct Moment {
    double w = 0, r = 0, g = 0, b = 0, s = 0;
    Moment& operator+=(const Moment& o) {
        w += o.w, r += o.r, g += o.g, b += o.b, s += o.s;
        return *this;
    }
    Moment& operator-=(const Moment& o) {
        w -= o.w, r -= o.r, g -= o.g, b -= o.b, s -= o.s;
        return *this;
    }
};

// The squared error of the pixels about their mean.
double errorOf(const Moment& m) { return m.w > 0 ? m.s - (m.r * m.r + m.g * m.g + m.b * m.b) / m.w : 0; }

// What the pixels leave of the error when they are given their mean: the larger, the
// better a cut.
double gainOf(const Moment& m) { return m.w > 0 ? (m.r * m.r + m.g * m.g + m.b * m.b) / m.w : 0; }

// Cells (lo, hi] on each axis, red, green and blue: 1 to 32 for colour values / 8.
struct Box {
    int lo[3];
    int hi[3];
};

// The moments of 32 x 32 x 32 cells, summed so that each entry holds the moments of
// every cell at or below it on all three axes; row 0 of each axis stays empty.
class MomentTable {
public:
    static constexpr int kSide = 33;

    explicit MomentTable(const ColourCounts& counts) : cells_(kSide * kSide * kSide) {
        for (std::size_t i = 0; i < counts.colours.size(); ++i) {
            uint32_t c = counts.colours[i];
            double n = counts.counts[i];
            double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            Moment& cell = at(static_cast<int>(r) / 8 + 1, static_cast<int>(g) / 8 + 1, static_cast<int>(b) / 8 + 1);
            cell += Moment{n, n * r, n * g, n * b, n * (r * r + g * g + b * b)};
        }
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) at(r, g, b) += at(r, g, b - 1);
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) at(r, g, b) += at(r, g - 1, b);
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) at(r, g, b) += at(r - 1, g, b);
    }

    // The moments of the cells of a box, by its eight corners.
    Moment of(const Box& box) const {
        const int r0 = box.lo[0], r1 = box.hi[0], g0 = box.lo[1], g1 = box.hi[1], b0 = box.lo[2], b1 = box.hi[2];
        Moment m = at(r1, g1, b1);
        m -= at(r1, g1, b0);
        m -= at(r1, g0, b1);
        m += at(r1, g0, b0);
        m -= at(r0, g1, b1);
        m += at(r0, g1, b0);
        m += at(r0, g0, b1);
        m -= at(r0, g0, b0);
        return m;
    }

private:
    Moment& at(int r, int g, int b) { return cells_[static_cast<std::size_t>((r * kSide + g) * kSide + b)]; }
    const Moment& at(int r, int g, int b) const {
        return cells_[static_cast<std::size_t>((r * kSide + g) * kSide + b)];
    }
    std::vector<Moment> cells_;
};

// Cuts the box where its two parts keep the least error together: the box keeps the
// lower part, `upper` is the other. False when it is one cell or all its pixels are
// on one side of every cut.
bool cutBox(const MomentTable& table, Box& box, Box& upper) {
    const Moment whole = table.of(box);
    double best = -1;
    int bestAxis = 0, bestAt = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (int at = box.lo[axis] + 1; at < box.hi[axis]; ++at) {
            Box lower = box;
            lower.hi[axis] = at;
            Moment a = table.of(lower);
            Moment b = whole;
            b -= a;
            if (a.w <= 0 || b.w <= 0) continue;
            double gain = gainOf(a) + gainOf(b);
            if (gain > best) {
                best = gain;
                bestAxis = axis;
                bestAt = at;
            }
        }
    }
    if (best < 0) return false;
    upper = box;
    box.hi[bestAxis] = bestAt;
    upper.lo[bestAxis] = bestAt;
    return true;
}

// Up to `count` boxes, each time cutting the one of the largest error.
std::vector<Box> wuBoxes(const MomentTable& table, int count) {
    std::vector<Box> boxes{Box{{0, 0, 0}, {32, 32, 32}}};
    std::vector<double> errors{errorOf(table.of(boxes[0]))};
    while (static_cast<int>(boxes.size()) < count) {
        std::size_t worst = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (errors[i] > errors[worst]) worst = i;
        if (errors[worst] <= 0) break;
        Box upper;
        if (!cutBox(table, boxes[worst], upper)) {
            errors[worst] = 0;
            continue;
        }
        errors[worst] = errorOf(table.of(boxes[worst]));
        boxes.push_back(upper);
        errors.push_back(errorOf(table.of(upper)));
    }
    return boxes;
}

// --- k-means ------------------------------------------------------------------------

// A colour of the picture, or the mean of the colours of a small cell of them, with
// the pixels it stands for.
struct Point {
    double r, g, b, w;
};

// Past this many distinct colours, the iterations take the means of cells of 4 x 4 x 4
// values in their place, at most 2^18 of them: the assignment is then by cell, the
// means stay exact. The final mapping of the pixels is always colour by colour.
constexpr std::size_t kMostPoints = std::size_t{1} << 17;
constexpr int kMostIterations = 64;
// The iterations stop when an iteration takes less than this part off the error.
constexpr double kSettled = 1e-5;

std::vector<Point> pointsOf(const ColourCounts& counts) {
    std::vector<Point> points;
    if (counts.colours.size() <= kMostPoints) {
        points.reserve(counts.colours.size());
        for (std::size_t i = 0; i < counts.colours.size(); ++i) {
            uint32_t c = counts.colours[i];
            points.push_back({static_cast<double>(c >> 16 & 0xFF), static_cast<double>(c >> 8 & 0xFF),
                              static_cast<double>(c & 0xFF), static_cast<double>(counts.counts[i])});
        }
        return points;
    }
    std::vector<Point> cells(std::size_t{1} << 18, Point{0, 0, 0, 0});
    for (std::size_t i = 0; i < counts.colours.size(); ++i) {
        uint32_t c = counts.colours[i];
        double n = counts.counts[i];
        // Red, green and blue to 6 bits each, in the order the colours are sorted.
        Point& cell = cells[(c >> 18 & 0x3F) << 12 | (c >> 10 & 0x3F) << 6 | (c >> 2 & 0x3F)];
        cell.r += n * (c >> 16 & 0xFF);
        cell.g += n * (c >> 8 & 0xFF);
        cell.b += n * (c & 0xFF);
        cell.w += n;
    }
    for (const Point& cell : cells)
        if (cell.w > 0) points.push_back({cell.r / cell.w, cell.g / cell.w, cell.b / cell.w, cell.w});
    return points;
}

double squaredTo(const Point& p, PicPaletteColour c) { return squaredDistance(p.r, p.g, p.b, c); }

// The entries that have no colours get the colours that cost the most where they are
// (their pixels times their squared distance), each the level nearest one of them
// that no entry has yet; an entry for which none is left keeps its colour.
void reseed(const std::vector<Point>& points, const std::vector<double>& costs, const std::vector<int>& empty,
            Levels levels, std::vector<PicPaletteColour>& centres) {
    std::vector<std::size_t> worst(points.size());
    for (std::size_t i = 0; i < worst.size(); ++i) worst[i] = i;
    const std::size_t looked = std::min(worst.size(), empty.size() * 4 + 16);
    std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(looked), worst.end(),
                      [&](std::size_t a, std::size_t b) { return costs[a] > costs[b] || (costs[a] == costs[b] && a < b); });
    std::unordered_set<uint32_t> taken;
    for (PicPaletteColour c : centres) taken.insert(packedOf(c));
    std::size_t next = 0;
    for (int slot : empty) {
        for (; next < looked; ++next) {
            const Point& p = points[worst[next]];
            if (costs[worst[next]] <= 0) break;
            PicPaletteColour c = nearestLevel(levels, p.r, p.g, p.b);
            if (!taken.insert(packedOf(c)).second) continue;
            centres[static_cast<std::size_t>(slot)] = c;
            ++next;
            break;
        }
    }
}

// Lloyd's iterations from the centres given, `count` of them in the end (the first
// ones, and the rest seeded as entries without colours are).
void refine(const std::vector<Point>& points, Levels levels, int count, std::vector<PicPaletteColour>& centres) {
    const std::size_t first = centres.size();
    const PicPaletteColour filler = centres.empty() ? PicPaletteColour{} : centres[0];
    centres.resize(static_cast<std::size_t>(count), filler);
    std::vector<int> empty;
    for (std::size_t k = first; k < centres.size(); ++k) empty.push_back(static_cast<int>(k));

    std::vector<int> assigned(points.size(), 0);
    std::vector<double> costs(points.size(), 0);
    std::vector<Point> sums(centres.size());
    double previous = std::numeric_limits<double>::infinity();
    for (int iteration = 0; iteration < kMostIterations; ++iteration) {
        NearestColour nearest(centres);
        std::fill(sums.begin(), sums.end(), Point{0, 0, 0, 0});
        double error = 0;
        int guess = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            // The colour before is the guess at first, the colour's own entry after.
            int k = nearest.find(p.r, p.g, p.b, iteration == 0 ? guess : assigned[i]);
            guess = k;
            assigned[i] = k;
            costs[i] = p.w * squaredTo(p, centres[static_cast<std::size_t>(k)]);
            error += costs[i];
            Point& sum = sums[static_cast<std::size_t>(k)];
            sum.r += p.w * p.r;
            sum.g += p.w * p.g;
            sum.b += p.w * p.b;
            sum.w += p.w;
        }
        // The first round seeds the entries Wu's boxes did not give.
        if (iteration > 0 && empty.empty() && !(error < previous * (1 - kSettled))) break;
        previous = error;
        if (iteration > 0) empty.clear();
        for (std::size_t k = 0; k < centres.size(); ++k) {
            const Point& sum = sums[k];
            if (sum.w > 0) centres[k] = nearestLevel(levels, sum.r / sum.w, sum.g / sum.w, sum.b / sum.w);
            else if (iteration > 0) empty.push_back(static_cast<int>(k));
        }
        if (!empty.empty()) reseed(points, costs, empty, levels, centres);
    }
}

}  // namespace

ColourCounts countColours(const uint8_t* rgb, const uint8_t* skip, std::size_t pixels) {
    std::vector<uint32_t> all;
    all.reserve(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        if (skip != nullptr && skip[p] != 0) continue;
        const uint8_t* c = rgb + 3 * p;
        all.push_back(static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2]);
    }
    std::sort(all.begin(), all.end());
    ColourCounts counts;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i + 1;
        while (j < all.size() && all[j] == all[i]) ++j;
        counts.colours.push_back(all[i]);
        counts.counts.push_back(static_cast<uint32_t>(j - i));
        i = j;
    }
    return counts;
}

std::vector<PicPaletteColour> choosePalette(const ColourCounts& counts, int colours, Levels levels) {
    std::vector<PicPaletteColour> palette;
    if (counts.colours.empty() || colours < 1) return palette;
    const int wanted = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(colours), counts.colours.size()));
    MomentTable table(counts);
    for (const Box& box : wuBoxes(table, wanted)) {
        Moment m = table.of(box);
        palette.push_back(nearestLevel(levels, m.r / m.w, m.g / m.w, m.b / m.w));
    }
    refine(pointsOf(counts), levels, wanted, palette);
    // Entries the levels made alike, or that kept no colours, once.
    std::unordered_set<uint32_t> seen;
    std::vector<PicPaletteColour> distinct;
    for (PicPaletteColour c : palette)
        if (seen.insert(packedOf(c)).second) distinct.push_back(c);
    return distinct;
}

NearestColour::NearestColour(const std::vector<PicPaletteColour>& colours)
    : count_(static_cast<int>(colours.size())),
      colours_(colours),
      order_(colours.size() * colours.size()),
      distance_(colours.size() * colours.size()) {
    std::vector<std::pair<float, uint16_t>> row(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        for (std::size_t j = 0; j < colours.size(); ++j) {
            PicPaletteColour c = colours[j];
            row[j] = {static_cast<float>(std::sqrt(squaredDistance(colours[i].red, colours[i].green, colours[i].blue, c))),
                      static_cast<uint16_t>(j)};
        }
        std::sort(row.begin(), row.end());
        for (std::size_t j = 0; j < colours.size(); ++j) {
            order_[i * colours.size() + j] = row[j].second;
            distance_[i * colours.size() + j] = row[j].first;
        }
    }
}

int NearestColour::find(double r, double g, double b, int guess) const {
    if (count_ <= 1) return 0;
    const std::size_t row = static_cast<std::size_t>(guess) * static_cast<std::size_t>(count_);
    double best = squaredDistance(r, g, b, colours_[static_cast<std::size_t>(guess)]);
    int bestIndex = guess;
    // An entry e away from the guess is at least e - d(guess) away from the colour, so
    // none past d(guess) + d(best) from the guess can be nearer. The margin covers the
    // distances' float rounding.
    const double fromGuess = std::sqrt(best);
    double reach = 2 * fromGuess + 1e-3;
    for (int k = 0; k < count_; ++k) {
        if (distance_[row + static_cast<std::size_t>(k)] > reach) break;
        const int j = order_[row + static_cast<std::size_t>(k)];
        double d = squaredDistance(r, g, b, colours_[static_cast<std::size_t>(j)]);
        if (d < best) {
            best = d;
            bestIndex = j;
            reach = fromGuess + std::sqrt(best) + 1e-3;
        }
    }
    return bestIndex;
}

void mapToPalette(const uint8_t* rgb, const uint8_t* skip, int width, int height,
                  const std::vector<PicPaletteColour>& palette, bool dither, uint32_t* indices) {
    if (palette.empty() || width <= 0 || height <= 0) return;
    NearestColour nearest(palette);
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t pixels = w * static_cast<std::size_t>(height);
    int guess = 0;
    if (!dither) {
        uint32_t last = 0xFFFFFFFF;
        for (std::size_t p = 0; p < pixels; ++p) {
            if (skip != nullptr && skip[p] != 0) continue;
            const uint8_t* c = rgb + 3 * p;
            uint32_t colour = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
            if (colour != last) guess = nearest.find(c[0], c[1], c[2], guess);
            last = colour;
            indices[p] = static_cast<uint32_t>(guess);
        }
        return;
    }
    // The error still to give each pixel of this line and of the next, red, green and
    // blue, with a place on either side of the line for what falls off it.
    std::vector<float> here((w + 2) * 3, 0.0f), below((w + 2) * 3, 0.0f);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::fill(below.begin(), below.end(), 0.0f);
        const bool rightwards = y % 2 == 0;
        const std::ptrdiff_t ahead = rightwards ? 3 : -3;
        for (std::size_t i = 0; i < w; ++i) {
            const std::size_t x = rightwards ? i : w - 1 - i;
            const std::size_t p = y * w + x;
            if (skip != nullptr && skip[p] != 0) continue;
            const uint8_t* c = rgb + 3 * p;
            float* e = here.data() + 3 * (x + 1);
            float* under = below.data() + 3 * (x + 1);
            float v[3];
            for (int k = 0; k < 3; ++k) v[k] = std::clamp(c[k] + e[k], 0.0f, 255.0f);
            guess = nearest.find(v[0], v[1], v[2], guess);
            indices[p] = static_cast<uint32_t>(guess);
            const PicPaletteColour& chosen = palette[static_cast<std::size_t>(guess)];
            const float error[3] = {v[0] - chosen.red, v[1] - chosen.green, v[2] - chosen.blue};
            for (int k = 0; k < 3; ++k) {
                e[ahead + k] += error[k] * (7.0f / 16);
                under[-ahead + k] += error[k] * (3.0f / 16);
                under[k] += error[k] * (5.0f / 16);
                under[ahead + k] += error[k] * (1.0f / 16);
            }
        }
        std::swap(here, below);
    }
}
