// Fitting an input's colours to a PIC depth: transparency and the background, the
// depth, the palette (the input's, the picture's own colours, or the quantiser's),
// and each pixel's code, exact or the nearest the depth holds.
#include "encoder/colour_fit.h"

#include <algorithm>
#include <unordered_map>

#include "encoder/colour_levels.h"
#include "encoder/quantiser.h"

namespace {

uint32_t packed(PicPaletteColour c) {
    return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}

bool sameColour(PicPaletteColour a, PicPaletteColour b) { return packed(a) == packed(b); }

// The picture as the fitting takes it: the colours of its opaque pixels (partly
// transparent ones laid over the background), which pixels are transparent, and a
// palette input with its transparent entries made entry 0.
struct Prepared {
    int width = 0;
    int height = 0;
    std::size_t pixels = 0;
    const uint8_t* rgb = nullptr;          // the source's, or ownRgb
    std::vector<uint8_t> ownRgb;
    std::vector<uint8_t> transparent;      // one a pixel, 1 when transparent; empty when none is
    const uint8_t* indices = nullptr;      // the source's, or ownIndices; nullptr without a palette
    std::vector<uint8_t> ownIndices;
    std::vector<PicPaletteColour> palette;
    bool zeroIsTransparent = false;        // the palette's entry 0 is its transparent entry

    bool anyTransparent() const { return !transparent.empty(); }
    bool isTransparent(std::size_t p) const { return !transparent.empty() && transparent[p] != 0; }
    // Index 0 is kept for transparent pixels.
    bool reservesZero() const { return anyTransparent() || zeroIsTransparent; }
    PicPaletteColour at(std::size_t p) const { return {rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]}; }
};

PicPaletteColour laidOver(PicPaletteColour c, unsigned alpha, PicPaletteColour background) {
    auto mix = [&](unsigned value, unsigned under) {
        return static_cast<uint8_t>((value * alpha + under * (255 - alpha) + 127) / 255);
    };
    return {mix(c.red, background.red), mix(c.green, background.green), mix(c.blue, background.blue)};
}

void place(FitResult& result, std::size_t p, int width) {
    result.x = static_cast<int>(p % static_cast<std::size_t>(width));
    result.y = static_cast<int>(p / static_cast<std::size_t>(width));
}

// What --exact refuses a picture for: the problem, the first pixel that has it and
// that pixel's colour.
FitResult refusedAt(FitResult result, FitProblem problem, std::size_t p, int width, PicPaletteColour colour) {
    result.problem = problem;
    place(result, p, width);
    result.colour = colour;
    return result;
}

// The colour of pixel p changes to c: into a copy of the colours, made at the first.
void recolour(Prepared& prepared, std::size_t p, PicPaletteColour c) {
    if (prepared.ownRgb.empty()) {
        prepared.ownRgb.assign(prepared.rgb, prepared.rgb + 3 * prepared.pixels);
        prepared.rgb = prepared.ownRgb.data();
    }
    uint8_t* out = prepared.ownRgb.data() + 3 * p;
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
}

// A palette input with its entries' alpha: entries of alpha 0 become entry 0, the
// others keep their order after it, laid over the background where partly
// transparent.
bool preparePaletteAlpha(const ColourSource& source, const FitRequest& request, Prepared& prepared,
                         FitResult& result) {
    const std::vector<uint8_t>& alpha = source.paletteAlpha;
    auto alphaOf = [&](std::size_t entry) -> unsigned {
        return entry < alpha.size() && entry < prepared.palette.size() ? alpha[entry] : 255;
    };
    std::vector<uint8_t> newIndex(prepared.palette.size(), 0);
    std::vector<PicPaletteColour> palette;
    bool anyClear = false;
    for (std::size_t i = 0; i < prepared.palette.size(); ++i) {
        if (alphaOf(i) != 0 || anyClear) continue;
        palette.push_back(prepared.palette[i]);
        anyClear = true;
    }
    for (std::size_t i = 0; i < prepared.palette.size(); ++i) {
        unsigned a = alphaOf(i);
        if (a == 0) continue;
        newIndex[i] = static_cast<uint8_t>(palette.size());
        palette.push_back(a == 255 ? prepared.palette[i] : laidOver(prepared.palette[i], a, request.background));
    }
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        const uint8_t index = source.indices[p];
        const unsigned a = alphaOf(index);
        if (a == 255) continue;
        if (a != 0) {
            if (request.exact) {
                result.problem = FitProblem::partlyTransparent;
                place(result, p, prepared.width);
                return false;
            }
            ++result.changes.composited;
            recolour(prepared, p, palette[newIndex[index]]);
        } else {
            if (prepared.transparent.empty()) prepared.transparent.assign(prepared.pixels, 0);
            prepared.transparent[p] = 1;
        }
    }
    if (anyClear) {
        prepared.ownIndices.resize(prepared.pixels);
        for (std::size_t p = 0; p < prepared.pixels; ++p)
            prepared.ownIndices[p] = source.indices[p] < newIndex.size() ? newIndex[source.indices[p]] : source.indices[p];
        prepared.indices = prepared.ownIndices.data();
        prepared.zeroIsTransparent = true;
    }
    prepared.palette = palette;
    return true;
}

// Pixels with alpha of their own: 0 transparent, 255 opaque, between laid over the
// background.
bool preparePixelAlpha(const ColourSource& source, const FitRequest& request, Prepared& prepared, FitResult& result) {
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        const unsigned a = source.alpha[p];
        if (a == 255) continue;
        if (a == 0) {
            if (prepared.transparent.empty()) prepared.transparent.assign(prepared.pixels, 0);
            prepared.transparent[p] = 1;
            continue;
        }
        if (request.exact) {
            result.problem = FitProblem::partlyTransparent;
            place(result, p, prepared.width);
            return false;
        }
        ++result.changes.composited;
        recolour(prepared, p, laidOver(prepared.at(p), a, request.background));
    }
    return true;
}

bool prepare(const ColourSource& source, const FitRequest& request, Prepared& prepared, FitResult& result) {
    prepared.width = source.width;
    prepared.height = source.height;
    prepared.pixels = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
    prepared.rgb = source.rgb;
    if (source.finerThan8Bits) {
        if (request.exact) {
            result.problem = FitProblem::finerThan8Bits;
            return false;
        }
        result.changes.rounded = true;
    }
    // Pixels with alpha of their own have their colours in rgb; their indices, if
    // any, are not used.
    if (source.alpha != nullptr) return preparePixelAlpha(source, request, prepared, result);
    if (source.indices == nullptr) return true;
    prepared.indices = source.indices;
    prepared.palette = source.palette;
    if (source.paletteAlpha.empty()) return true;
    return preparePaletteAlpha(source, request, prepared, result);
}

// The distinct colours of the opaque pixels, counted up to `stop` (then it stops).
long countOpaqueColours(const Prepared& prepared, long stop) {
    std::vector<uint64_t> seen(std::size_t{1} << 18, 0);  // one bit for each 24-bit colour
    long count = 0;
    for (std::size_t p = 0; p < prepared.pixels && count < stop; ++p) {
        if (prepared.isTransparent(p)) continue;
        uint32_t c = packed(prepared.at(p));
        uint64_t bit = uint64_t{1} << (c & 63);
        if ((seen[c >> 6] & bit) != 0) continue;
        seen[c >> 6] |= bit;
        ++count;
    }
    return count;
}

// Every opaque colour is one of 16 bits, and some have the intensity bit.
bool showsIntensity(const Prepared& prepared) {
    bool intensity = false;
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        if (prepared.isTransparent(p)) continue;
        PicPaletteColour c = prepared.at(p);
        if (!levelsHold(Levels::fivesIntensity, c)) return false;
        intensity = intensity || (c.red & 4) != 0;
    }
    return intensity;
}

// The depth the input states, or 0.
int statedDepth(const ColourSource& source, const Prepared& prepared) {
    if (source.indexBits > 0) return source.indexBits <= 4 ? 4 : 8;
    const int* s = source.significantBits;
    auto is = [&](int r, int g, int b) { return s[0] == r && s[1] == g && s[2] == b; };
    if (is(5, 5, 5)) return showsIntensity(prepared) ? 16 : 15;
    if (is(6, 6, 6) || is(5, 6, 5)) return 16;
    if (is(4, 4, 4)) return 12;
    if (is(8, 8, 8)) return 24;
    return 0;
}

int defaultDepth(const ColourSource& source, const FitRequest& request, const Prepared& prepared) {
    const int reserved = prepared.reservesZero() ? 1 : 0;
    if (request.colours > 0)
        return std::min<long>(request.colours, countOpaqueColours(prepared, request.colours)) + reserved <= 16 ? 4 : 8;
    const int stated = statedDepth(source, prepared);
    if (stated != 0 && machineHoldsDepth(request.machine, stated)) return stated;
    const long colours = countOpaqueColours(prepared, 257);
    if (reserved != 0) return colours <= 15 ? 4 : 8;
    if (colours <= 16) return 4;
    if (colours <= 256) return 8;
    return request.machine == PicMachine::x68k ? 15 : 24;
}

// The narrowest generic palette field that holds every colour exactly.
int paletteBitsFor(const std::vector<PicPaletteColour>& palette) {
    int bits = 1;
    for (PicPaletteColour c : palette) {
        for (uint8_t v : {c.red, c.green, c.blue}) {
            if (v == 0) continue;
            bits = std::max(bits, 8 - __builtin_ctz(v));
        }
    }
    return bits;
}

// The input's own indices, when every one fits the depth and the colours asked for
// allow its entries: its palette as it is, as far as the depth reaches.
bool keepInputPalette(const Prepared& prepared, const FitRequest& request, long size, EncoderPicture& picture) {
    if (prepared.indices == nullptr || (prepared.anyTransparent() && !prepared.zeroIsTransparent)) return false;
    std::vector<bool> used(256, false);
    long entries = 0;
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        const uint8_t index = prepared.indices[p];
        if (index >= size) return false;
        if (prepared.isTransparent(p) || used[index]) continue;
        used[index] = true;
        ++entries;
    }
    if (request.colours > 0 && entries > request.colours) return false;
    picture.palette.assign(prepared.palette.begin(),
                           prepared.palette.begin() + std::min<long>(size, static_cast<long>(prepared.palette.size())));
    for (std::size_t p = 0; p < prepared.pixels; ++p) picture.codes[p] = prepared.indices[p];
    return true;
}

// The picture's own colours, when there are at most `limit` opaque ones: in order of
// the input's palette where it has one (the entries its pixels use), else of their
// first appearance, after entry 0 where that is kept for transparent pixels.
bool takeOwnColours(const Prepared& prepared, long limit, EncoderPicture& picture) {
    std::vector<PicPaletteColour>& palette = picture.palette;
    const uint32_t first = prepared.reservesZero() ? 1 : 0;
    palette.assign(first, prepared.zeroIsTransparent ? prepared.palette[0] : PicPaletteColour{});
    std::unordered_map<uint32_t, uint32_t> indexOf;
    // A colour's index, making the colour the next entry when it is new.
    auto add = [&](PicPaletteColour c) {
        auto [entry, added] = indexOf.emplace(packed(c), static_cast<uint32_t>(palette.size()));
        if (added) palette.push_back(c);
        return entry->second;
    };
    if (prepared.indices != nullptr) {
        std::vector<bool> used(prepared.palette.size(), false);
        for (std::size_t p = 0; p < prepared.pixels; ++p)
            if (!prepared.isTransparent(p) && prepared.indices[p] < used.size()) used[prepared.indices[p]] = true;
        for (std::size_t i = 0; i < used.size() && static_cast<long>(palette.size() - first) <= limit; ++i)
            if (used[i]) add(prepared.palette[i]);
    }
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        if (prepared.isTransparent(p)) {
            picture.codes[p] = 0;
            continue;
        }
        const uint32_t index = add(prepared.at(p));
        if (static_cast<long>(palette.size() - first) > limit) return false;
        picture.codes[p] = index;
    }
    return true;
}

// A palette of `limit` colours the quantiser chooses, in the order the pixels first
// show them, after entry 0 where that is kept for transparent pixels.
void quantise(const Prepared& prepared, const FitRequest& request, long limit, FitResult& result,
              EncoderPicture& picture) {
    const uint8_t* skip = prepared.anyTransparent() ? prepared.transparent.data() : nullptr;
    const ColourCounts counts = countColours(prepared.rgb, skip, prepared.pixels);
    const std::vector<PicPaletteColour> chosen =
        choosePalette(counts, static_cast<int>(limit), levelsOfPalette(request.machine));
    mapToPalette(prepared.rgb, skip, prepared.width, prepared.height, chosen, request.dither, picture.codes.data());
    const uint32_t first = prepared.reservesZero() ? 1 : 0;
    picture.palette.assign(first, prepared.zeroIsTransparent ? prepared.palette[0] : PicPaletteColour{});
    constexpr uint32_t kNone = 0xFFFFFFFF;
    std::vector<uint32_t> entryOf(chosen.size(), kNone);
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        if (prepared.isTransparent(p)) {
            picture.codes[p] = 0;
            continue;
        }
        uint32_t& entry = entryOf[picture.codes[p]];
        if (entry == kNone) {
            entry = static_cast<uint32_t>(picture.palette.size());
            picture.palette.push_back(chosen[picture.codes[p]]);
        }
        picture.codes[p] = entry;
    }
    result.changes.quantisedFrom = static_cast<long>(counts.colours.size());
    result.changes.quantisedTo = static_cast<int>(picture.palette.size() - first);
}

FitResult fitPalette(const Prepared& prepared, const FitRequest& request, FitResult result, EncoderPicture& picture) {
    const long size = 1L << result.depth;
    const long room = size - (prepared.reservesZero() ? 1 : 0);
    const long limit = request.colours > 0 ? std::min<long>(request.colours, room) : room;
    result.limit = limit;
    picture.palette.clear();
    picture.codes.assign(prepared.pixels, 0);
    if (!keepInputPalette(prepared, request, size, picture) && !takeOwnColours(prepared, limit, picture)) {
        if (request.exact) {
            result.problem = FitProblem::tooManyColours;
            result.colours = countOpaqueColours(prepared, 1L << 24);
            return result;
        }
        quantise(prepared, request, limit, result, picture);
    }
    std::vector<PicPaletteColour>& palette = picture.palette;
    if (picture.machine == PicMachine::generic) {
        picture.paletteBits = paletteBitsFor(palette);
        return result;
    }
    // The X68000 palette: a colour that an opaque pixel shows becomes the nearest the
    // palette holds (or, exactly, is refused); an entry no pixel shows becomes it
    // quietly. Every pixel shows an entry, so the pixels are searched only when an
    // entry is finer than the machine holds.
    const Levels levels = levelsOfPalette(picture.machine);
    if (!std::all_of(palette.begin(), palette.end(), [&](PicPaletteColour c) { return levelsHold(levels, c); })) {
        for (std::size_t p = 0; p < prepared.pixels; ++p) {
            if (prepared.isTransparent(p)) continue;
            PicPaletteColour c = palette[picture.codes[p]];
            if (levelsHold(levels, c)) continue;
            if (request.exact) {
                return refusedAt(result, FitProblem::finerThanDepth, p, prepared.width, c);
            }
            result.changes.rounded = true;
            break;
        }
    }
    for (PicPaletteColour& c : palette) c = nearestLevel(levels, c.red, c.green, c.blue);
    return result;
}

// The code of a colour that the direct depth holds, the fields in file order.
uint32_t directCode(int depth, PicPaletteColour c) {
    const uint32_t r = c.red, g = c.green, b = c.blue;
    switch (depth) {
        case 12: return (g / 17) << 8 | (r / 17) << 4 | (b / 17);
        case 15: return (g >> 3) << 10 | (r >> 3) << 5 | (b >> 3);
        case 16: return (g >> 3) << 11 | (r >> 3) << 6 | (b >> 3) << 1 | ((r & 4) != 0 ? 1u : 0u);
        default: return g << 16 | r << 8 | b;
    }
}

// The nearest colour to c whose code is not 0: one of the lowest steps of each
// component (and at 16 bits with or without the intensity bit); of two as near, the
// one of the lower code, so black becomes the lowest blue, and at 16 bits black with
// the intensity bit.
PicPaletteColour nearestNonZero(int depth, PicPaletteColour c) {
    const int step = depth == 12 ? 17 : depth == 24 ? 1 : 8;
    PicPaletteColour best{};
    double bestDistance = -1;
    uint32_t bestCode = 0;
    for (int intensity = 0; intensity <= (depth == 16 ? 4 : 0); intensity += 4) {
        for (int k = 0; k < 8; ++k) {
            PicPaletteColour candidate{static_cast<uint8_t>((k >> 2 & 1) * step + intensity),
                                       static_cast<uint8_t>((k >> 1 & 1) * step + intensity),
                                       static_cast<uint8_t>((k & 1) * step + intensity)};
            uint32_t code = directCode(depth, candidate);
            if (code == 0) continue;
            double d = squaredDistance(c.red, c.green, c.blue, candidate);
            if (bestDistance < 0 || d < bestDistance || (d == bestDistance && code < bestCode)) {
                best = candidate;
                bestDistance = d;
                bestCode = code;
            }
        }
    }
    return best;
}

FitResult fitDirect(const Prepared& prepared, const FitRequest& request, FitResult result, EncoderPicture& picture) {
    const Levels levels = levelsOfDepth(result.depth);
    const bool keepZero = prepared.anyTransparent();
    picture.palette.clear();
    picture.codes.assign(prepared.pixels, 0);
    PicPaletteColour last{};
    uint32_t lastCode = 0;
    bool known = false, lastMoved = false;
    for (std::size_t p = 0; p < prepared.pixels; ++p) {
        if (prepared.isTransparent(p)) continue;
        const PicPaletteColour c = prepared.at(p);
        if (known && sameColour(c, last)) {
            picture.codes[p] = lastCode;
            if (lastMoved) ++result.changes.movedOffZero;
            continue;
        }
        PicPaletteColour shown = nearestLevel(levels, c.red, c.green, c.blue);
        if (!sameColour(shown, c)) {
            if (request.exact) {
                return refusedAt(result, FitProblem::finerThanDepth, p, prepared.width, c);
            }
            result.changes.rounded = true;
        }
        uint32_t code = directCode(result.depth, shown);
        lastMoved = code == 0 && keepZero;
        if (lastMoved) {
            if (request.exact) {
                return refusedAt(result, FitProblem::transparentColour, p, prepared.width, c);
            }
            code = directCode(result.depth, nearestNonZero(result.depth, c));
            ++result.changes.movedOffZero;
        }
        picture.codes[p] = code;
        last = c;
        lastCode = code;
        known = true;
    }
    return result;
}

}  // namespace

FitResult fitColours(const ColourSource& source, const FitRequest& request, EncoderPicture& picture) {
    FitResult result;
    picture.machine = request.machine;
    picture.width = source.width;
    picture.height = source.height;
    picture.paletteBits = 8;
    Prepared prepared;
    if (!prepare(source, request, prepared, result)) return result;
    result.depth = request.depth != 0 ? request.depth : defaultDepth(source, request, prepared);
    picture.depth = result.depth;
    if (!machineHoldsDepth(request.machine, result.depth)) {
        result.problem = FitProblem::depthNotOnMachine;
        return result;
    }
    if (result.depth <= 8) return fitPalette(prepared, request, result, picture);
    return fitDirect(prepared, request, result, picture);
}
