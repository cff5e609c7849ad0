// Fitting an input's colours to a PIC depth: counting them, building the palette,
// and making each pixel's code exactly or, when asked, with the low bits dropped.
#include "encoder/colour_fit.h"

#include <algorithm>
#include <unordered_map>

namespace {

uint32_t packed(PicPaletteColour c) {
    return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}

PicPaletteColour pixelAt(const ColourSource& source, std::size_t p) {
    const uint8_t* rgb = source.rgb + 3 * p;
    return {rgb[0], rgb[1], rgb[2]};
}

// The distinct colours of the picture, counted up to `stop` (then it stops).
long countColours(const ColourSource& source, long stop) {
    std::vector<uint64_t> seen(std::size_t{1} << 18, 0);  // one bit for each 24-bit colour
    long count = 0;
    std::size_t pixels = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
    for (std::size_t p = 0; p < pixels && count < stop; ++p) {
        uint32_t c = packed(pixelAt(source, p));
        uint64_t bit = uint64_t{1} << (c & 63);
        if ((seen[c >> 6] & bit) != 0) continue;
        seen[c >> 6] |= bit;
        ++count;
    }
    return count;
}

// The X68000's 5-bit components with the intensity bit: all three low parts 0, or all
// three 4.
bool x68kHolds(PicPaletteColour c) {
    int low = c.red & 7;
    return (low == 0 || low == 4) && (c.green & 7) == low && (c.blue & 7) == low;
}

PicPaletteColour dropBits(PicPaletteColour c, int keep) {
    uint8_t mask = static_cast<uint8_t>(0xFF << (8 - keep));
    return {static_cast<uint8_t>(c.red & mask), static_cast<uint8_t>(c.green & mask), static_cast<uint8_t>(c.blue & mask)};
}

// The code of a colour at a direct depth; false when the depth cannot hold it
// exactly (the code is then that of the colour with its low bits dropped).
bool directCode(int depth, PicPaletteColour c, uint32_t& code) {
    uint32_t r = c.red, g = c.green, b = c.blue;
    switch (depth) {
        case 12:
            code = (g >> 4) << 8 | (r >> 4) << 4 | (b >> 4);
            return r % 17 == 0 && g % 17 == 0 && b % 17 == 0;
        case 15:
            code = (g >> 3) << 10 | (r >> 3) << 5 | (b >> 3);
            return ((r | g | b) & 7) == 0;
        case 16: {
            bool exact = x68kHolds(c);
            uint32_t intensity = exact && (r & 4) != 0 ? 1 : 0;
            code = (g >> 3) << 11 | (r >> 3) << 6 | (b >> 3) << 1 | intensity;
            return exact;
        }
        default:
            code = g << 16 | r << 8 | b;
            return true;
    }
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

int defaultDepth(const ColourSource& source, PicMachine machine) {
    long colours = countColours(source, 257);
    if (colours <= 16) return 4;
    if (colours <= 256) return 8;
    return machine == PicMachine::x68k ? 15 : 24;
}

// The palette and indices of a 4- or 8-bit picture, as the source gives them or as
// its colours first appear.
FitResult fitPalette(const ColourSource& source, const FitRequest& request, FitResult result,
                     EncoderPicture& picture) {
    const std::size_t pixels = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
    const long size = 1L << result.depth;
    result.limit = size;
    std::vector<PicPaletteColour>& palette = picture.palette;
    palette.clear();
    picture.codes.assign(pixels, 0);
    bool indicesFit = source.indices != nullptr;
    for (std::size_t p = 0; indicesFit && p < pixels; ++p) indicesFit = source.indices[p] < size;
    if (indicesFit) {
        // The input's own indices: its palette as it is, as far as the depth reaches.
        palette.assign(source.palette.begin(),
                       source.palette.begin() + std::min<long>(size, static_cast<long>(source.palette.size())));
        for (std::size_t p = 0; p < pixels; ++p) picture.codes[p] = source.indices[p];
    } else {
        // The colours in order: of the input's palette where it has one (the entries
        // its pixels use), else of their first appearance. add gives a colour's
        // index, making the colour the next entry when it is new.
        std::unordered_map<uint32_t, uint32_t> indexOf;
        auto add = [&](PicPaletteColour c) {
            auto [entry, added] = indexOf.emplace(packed(c), static_cast<uint32_t>(indexOf.size()));
            if (added) palette.push_back(c);
            return entry->second;
        };
        if (source.indices != nullptr) {
            std::vector<bool> used(source.palette.size(), false);
            for (std::size_t p = 0; p < pixels; ++p)
                if (source.indices[p] < used.size()) used[source.indices[p]] = true;
            for (std::size_t i = 0; i < used.size(); ++i)
                if (used[i]) add(source.palette[i]);
        }
        for (std::size_t p = 0; p < pixels; ++p) {
            uint32_t index = add(pixelAt(source, p));
            if (static_cast<long>(palette.size()) > size) {
                result.problem = FitProblem::tooManyColours;
                result.colours = countColours(source, 1L << 24);
                return result;
            }
            picture.codes[p] = index;
        }
    }
    if (picture.machine == PicMachine::generic) {
        picture.paletteBits = paletteBitsFor(palette);
        return result;
    }
    // The X68000 palette: a colour that a pixel shows must be held exactly, unless
    // quantising is asked for; an entry no pixel shows loses its low bits quietly.
    // Every pixel shows an entry, so the pixels are searched only when an entry is
    // finer than the machine holds.
    if (!request.quantise && !std::all_of(palette.begin(), palette.end(), x68kHolds)) {
        for (std::size_t p = 0; p < pixels; ++p) {
            PicPaletteColour c = palette[picture.codes[p]];
            if (x68kHolds(c)) continue;
            result.problem = FitProblem::finerThanDepth;
            result.x = static_cast<int>(p % static_cast<std::size_t>(source.width));
            result.y = static_cast<int>(p / static_cast<std::size_t>(source.width));
            result.colour = c;
            return result;
        }
    }
    for (PicPaletteColour& c : palette)
        if (!x68kHolds(c)) c = dropBits(c, 5);
    return result;
}

FitResult fitDirect(const ColourSource& source, const FitRequest& request, FitResult result, EncoderPicture& picture) {
    const std::size_t pixels = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
    picture.palette.clear();
    picture.codes.assign(pixels, 0);
    for (std::size_t p = 0; p < pixels; ++p) {
        PicPaletteColour c = pixelAt(source, p);
        if (directCode(result.depth, c, picture.codes[p]) || request.quantise) continue;
        result.problem = FitProblem::finerThanDepth;
        result.x = static_cast<int>(p % static_cast<std::size_t>(source.width));
        result.y = static_cast<int>(p / static_cast<std::size_t>(source.width));
        result.colour = c;
        return result;
    }
    return result;
}

}  // namespace

FitResult fitColours(const ColourSource& source, const FitRequest& request, EncoderPicture& picture) {
    FitResult result;
    result.depth = request.depth != 0 ? request.depth : defaultDepth(source, request.machine);
    picture.machine = request.machine;
    picture.depth = result.depth;
    picture.width = source.width;
    picture.height = source.height;
    picture.paletteBits = 8;
    if (!machineHoldsDepth(request.machine, result.depth)) {
        result.problem = FitProblem::depthNotOnMachine;
        return result;
    }
    if (result.depth <= 8) return fitPalette(source, request, result, picture);
    return fitDirect(source, request, result, picture);
}
