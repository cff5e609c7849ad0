// The PIC encoder of the tests: header, palette, colour codes with the colour cache,
// change points, chains and run lengths, with the model of the decoder that keeps
// every chain mark honest.
#include "support/pic_encoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

int machineOf(const PicPicture& picture) { return picture.typeWord & 0x0F; }
int modeOf(const PicPicture& picture) { return (picture.typeWord >> 4) & 0x0F; }

bool carriesPalette(const PicPicture& picture) {
    int machine = machineOf(picture);
    return (machine == 0 || machine == 15) && picture.depth <= 8;
}

bool isCached(PicReader reader) { return reader != PicReader::none && reader != PicReader::p4 && reader != PicReader::p8; }

uint8_t bits(uint32_t code, int shift, int count) { return static_cast<uint8_t>((code >> shift) & ((1u << count) - 1)); }

// Components of 5 bits become the high bits of a byte.
uint8_t from5(uint8_t value) { return static_cast<uint8_t>(value << 3); }

// The fixed palette of type word 0x0021: entry 32*g + 4*r + b with levels g, r 0-7
// and b 0-3; a level above 0 is its top value within the byte (blue tops at 239).
std::vector<uint8_t> fixedPalette() {
    std::vector<uint8_t> palette;
    palette.reserve(256 * 3);
    for (int g = 0; g < 8; ++g)
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 4; ++b) {
                palette.push_back(static_cast<uint8_t>(r == 0 ? 0 : 32 * r + 31));
                palette.push_back(static_cast<uint8_t>(g == 0 ? 0 : 32 * g + 31));
                palette.push_back(static_cast<uint8_t>(b == 0 ? 0 : 64 * b + 47));
            }
    return palette;
}

// The decoder's colour cache: 128 slots in one circular list, the head being the
// most recently used. Slot numbers in the file address slots directly, so the
// placement must follow the decoder's exactly.
struct CacheModel {
    std::array<PixelWord, 128> colour{};
    std::array<uint8_t, 128> prev{};
    std::array<uint8_t, 128> next{};
    uint8_t head = 0;

    CacheModel() {
        for (int i = 0; i < 128; ++i) {
            next[i] = static_cast<uint8_t>((i + 1) % 128);
            prev[i] = static_cast<uint8_t>((i + 127) % 128);
        }
    }

    // The most recently used slot holding the colour, or -1. All slots start as 0,
    // so black is found from the start.
    int find(PixelWord wanted) const {
        uint8_t slot = head;
        for (int i = 0; i < 128; ++i, slot = prev[slot])
            if (colour[slot] == wanted) return slot;
        return -1;
    }

    // A new colour goes into the least recently used slot, next of the head.
    uint8_t insert(PixelWord value) {
        head = next[head];
        colour[head] = value;
        return head;
    }

    // A used slot is unlinked and put back between the head and its next.
    void use(uint8_t slot) {
        if (slot == head) return;
        prev[next[slot]] = prev[slot];
        next[prev[slot]] = next[slot];
        prev[next[head]] = slot;
        next[slot] = next[head];
        next[head] = slot;
        prev[slot] = head;
        head = slot;
    }
};

// Chain steps in the order they are tried; the code stored in the decoder's map for
// an x offset d is 4 - d, naming the source pixel x + code - 4 in the line above.
constexpr int kStepOrder[] = {0, +1, -1, +2, -2};

void putStep(PicBitWriter& out, int offset) {
    switch (offset) {
        case +1: out.put(0b11, 2); break;
        case 0: out.put(0b10, 2); break;
        case -1: out.put(0b01, 2); break;
        case +2: out.put(0b0011, 4); break;
        default: out.put(0b0010, 4); break;
    }
}

// The pixel words the decoder must reconstruct, in reading order, before any split
// into palette pairs.
std::vector<PixelWord> wantedWords(const PicPicture& picture, const PicDamage& damage) {
    std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<PixelWord> words(count);
    for (std::size_t p = 0; p < count; ++p)
        words[p] = expectedPixel(picture, p < picture.pixels.size() ? picture.pixels[p] : 0);
    // A first length n other than 1 paints the first n - 1 pixels in colour 0.
    uint64_t forced = damage.firstLength > 1 ? damage.firstLength - 1 : 0;
    std::fill_n(words.begin(), std::min<uint64_t>(forced, count), 0);
    return words;
}

// Writes the picture data after the first length: change points with their colour,
// chain and run length, following the decoder pixel by pixel.
class DataWriter {
public:
    DataWriter(const PicPicture& picture, const std::vector<PixelWord>& want, PicBitWriter& out, PicEncodeStats& stats)
        : picture_(picture), want_(want), out_(out), stats_(stats), reader_(readerOf(picture)),
          codeBits_(codeBitsOf(picture)), width_(picture.width), height_(picture.height),
          codeMap_(want.size(), 0), decoded_(want.size(), 0) {}

    void write(std::size_t start) {
        std::size_t count = want_.size();
        for (std::size_t p = 0; p < start && p < count; ++p) decoded_[p] = 0;
        std::size_t p = start;
        while (p < count) {
            writeColour(p);
            decoded_[p] = want_[p];
            writeChain(p);
            std::size_t q = runEnd(p);
            putPicLength(out_, q - p);
            p = q;
        }
    }

private:
    void writeColour(std::size_t p) {
        ++stats_.changePoints;
        uint32_t code = p < picture_.pixels.size() ? picture_.pixels[p] : 0;
        if (!isCached(reader_)) {
            out_.put(code, codeBits_);
            return;
        }
        int slot = cache_.find(want_[p]);
        if (slot >= 0) {
            out_.put(1, 1);
            out_.put(static_cast<uint32_t>(slot), 7);
            cache_.use(static_cast<uint8_t>(slot));
            ++stats_.cacheHits;
            stats_.colours.push_back({true, static_cast<uint8_t>(slot)});
        } else {
            out_.put(0, 1);
            out_.put(code, codeBits_);
            uint8_t filled = cache_.insert(want_[p]);
            ++stats_.cacheMisses;
            stats_.colours.push_back({false, filled});
        }
    }

    // Carries the colour of the change point down, one line per step, as long as a
    // step reaches a pixel of that colour which is not marked yet and whose
    // predecessor in reading order differs, so that it would otherwise need a
    // change point of its own. Each mark points at a pixel of the same colour, so
    // whichever chain marks a pixel last, it comes out right.
    void writeChain(std::size_t p) {
        PixelWord colour = want_[p];
        long x = static_cast<long>(p % width_);
        std::vector<int> steps;
        for (long y = static_cast<long>(p / width_) + 1; y < height_; ++y) {
            bool stepped = false;
            for (int offset : kStepOrder) {
                long nx = x + offset;
                if (nx < 0 || nx >= static_cast<long>(width_)) continue;
                std::size_t q = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(nx);
                if (want_[q] == colour && codeMap_[q] == 0 && want_[q - 1] != colour) {
                    codeMap_[q] = static_cast<uint8_t>(4 - offset);
                    steps.push_back(offset);
                    x = nx;
                    stepped = true;
                    break;
                }
            }
            if (!stepped) break;
        }
        out_.put(steps.empty() ? 0 : 1, 1);
        if (steps.empty()) return;
        for (int offset : steps) putStep(out_, offset);
        out_.put(0, 3);
        ++stats_.chains;
        stats_.chainSteps += static_cast<int>(steps.size());
    }

    // Follows the decoder from the pixel after the change point: a marked pixel
    // takes the colour of its source above, any other repeats the colour on its
    // left. The run ends at the first pixel that would come out wrong.
    std::size_t runEnd(std::size_t p) {
        PixelWord current = decoded_[p];
        std::size_t q = p + 1;
        for (; q < want_.size(); ++q) {
            uint8_t code = codeMap_[q];
            if (code != 0) {
                current = decoded_[q - width_ + code - 4];
                if (current != want_[q]) {
                    std::fprintf(stderr, "pic encoder: chain mark at pixel %zu gives a wrong colour\n", q);
                    std::abort();
                }
            } else if (current != want_[q]) {
                break;
            }
            decoded_[q] = current;
        }
        return q;
    }

    const PicPicture& picture_;
    const std::vector<PixelWord>& want_;
    PicBitWriter& out_;
    PicEncodeStats& stats_;
    PicReader reader_;
    int codeBits_;
    std::size_t width_;
    long height_;
    std::vector<uint8_t> codeMap_;   // the decoder's change map, one code per pixel
    std::vector<PixelWord> decoded_;  // what the decoder has reconstructed so far
    CacheModel cache_;
};

void putPalette(const PicPicture& picture, PicBitWriter& out) {
    std::size_t entries = std::size_t{1} << picture.depth;
    for (std::size_t i = 0; i < entries; ++i) {
        PicPaletteEntry entry = i < picture.palette.size() ? picture.palette[i] : PicPaletteEntry{};
        if (machineOf(picture) == 0) {
            out.put(entry.green, 5);
            out.put(entry.red, 5);
            out.put(entry.blue, 5);
            out.put(entry.intensity ? 1 : 0, 1);
        } else {
            out.put(entry.green, picture.paletteBits);
            out.put(entry.red, picture.paletteBits);
            out.put(entry.blue, picture.paletteBits);
        }
    }
}

}  // namespace

void PicBitWriter::put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (used == 0) bytes.push_back(0);
        uint32_t bit = i < 32 ? (value >> i) & 1 : 0;
        if (bit != 0) bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80 >> used));
        used = (used + 1) % 8;
    }
}

void putPicLength(PicBitWriter& bits, uint64_t length) {
    if (length < 1) length = 1;
    // The code with b value bits covers 2^b - 1 to 2^(b+1) - 2.
    int b = 1;
    while (length > (uint64_t{1} << (b + 1)) - 2) ++b;
    for (int i = 1; i < b; ++i) bits.put(1, 1);
    bits.put(0, 1);
    bits.put(static_cast<uint32_t>(length - ((uint64_t{1} << b) - 1)), b);
}

std::vector<uint8_t> oneRunPicture(uint16_t depth, uint32_t code, uint16_t width, uint16_t height) {
    PicBitWriter bits;
    for (char c : std::string("PIC\x1A")) bits.put(static_cast<uint8_t>(c), 8);  // ID, empty comment
    bits.put(0x00, 8);                             // separator
    bits.put(0x0000, 16);                          // type word: machine 0, mode 0
    bits.put(depth, 16);                           // depth
    bits.put(width, 16);                           // width
    bits.put(height, 16);                          // height
    putPicLength(bits, 1);                         // first length
    bits.put(0, 1);                                // a new colour, not from the cache
    bits.put(code, depth);                         // its code
    bits.put(0, 1);                                // no chain
    putPicLength(bits, uint64_t{width} * height);  // to the end of the picture
    return bits.bytes;
}

PicReader readerOf(const PicPicture& picture) {
    int machine = machineOf(picture);
    if (machine == 1 && modeOf(picture) == 2) return PicReader::p8va;
    PicReader reader = PicReader::none;
    switch (picture.depth) {
        case 4: reader = PicReader::p4; break;
        case 8: reader = PicReader::p8; break;
        case 12: reader = PicReader::p12; break;
        case 15: reader = PicReader::p15; break;
        case 16: reader = PicReader::p16; break;
        case 24: reader = PicReader::p24; break;
        default: return PicReader::none;
    }
    if (machine == 1 && picture.depth == 16) return PicReader::p16m1;
    if (machine == 3 && (picture.depth == 15 || picture.depth == 16)) return PicReader::pmac;
    return reader;
}

int codeBitsOf(const PicPicture& picture) {
    switch (readerOf(picture)) {
        case PicReader::p4: return 4;
        case PicReader::p8: return 8;
        case PicReader::p12: return 12;
        case PicReader::p15: return 15;
        case PicReader::p16: return 16;
        case PicReader::p24: return 24;
        case PicReader::pmac: return picture.depth;
        case PicReader::p16m1: return 16;
        case PicReader::p8va: return 16;
        case PicReader::none: break;
    }
    return 0;
}

uint32_t colourCode(const PicPicture& picture, unsigned red, unsigned green, unsigned blue, bool intensity) {
    uint32_t i = intensity ? 1 : 0;
    switch (readerOf(picture)) {
        case PicReader::p12: return (green & 0xF) << 8 | (red & 0xF) << 4 | (blue & 0xF);
        case PicReader::p15: return (green & 0x1F) << 10 | (red & 0x1F) << 5 | (blue & 0x1F);
        case PicReader::p16: return (green & 0x1F) << 11 | (red & 0x1F) << 6 | (blue & 0x1F) << 1 | i;
        case PicReader::p24: return (green & 0xFF) << 16 | (red & 0xFF) << 8 | (blue & 0xFF);
        case PicReader::pmac:
            return (picture.depth == 16 ? i << 15 : 0) | (red & 0x1F) << 10 | (green & 0x1F) << 5 | (blue & 0x1F);
        case PicReader::p16m1: return (green & 0x3F) << 10 | (red & 0x1F) << 5 | (blue & 0x1F);
        default: return 0;
    }
}

uint32_t pairCode(uint8_t left, uint8_t right) { return static_cast<uint32_t>(right) << 8 | left; }

std::vector<uint8_t> memoryPalette(const PicPicture& picture) {
    if (readerOf(picture) == PicReader::p8va) return fixedPalette();
    if (!carriesPalette(picture)) return {};
    bool machine0 = machineOf(picture) == 0;
    if (!machine0 && picture.paletteBits > 8) return {};
    std::size_t entries = std::size_t{1} << picture.depth;
    std::vector<uint8_t> palette;
    palette.reserve(entries * 3);
    for (std::size_t i = 0; i < entries; ++i) {
        PicPaletteEntry entry = i < picture.palette.size() ? picture.palette[i] : PicPaletteEntry{};
        for (uint8_t component : {entry.red, entry.green, entry.blue}) {
            if (machine0) {
                palette.push_back(static_cast<uint8_t>(from5(component & 0x1F) | (entry.intensity ? 4 : 0)));
            } else {
                unsigned field = component & ((1u << picture.paletteBits) - 1);
                palette.push_back(static_cast<uint8_t>(field << (8 - picture.paletteBits)));
            }
        }
    }
    return palette;
}

PixelWord expectedPixel(const PicPicture& picture, uint32_t code) {
    switch (readerOf(picture)) {
        case PicReader::p4:
        case PicReader::p8: {
            uint8_t index = static_cast<uint8_t>(code & (readerOf(picture) == PicReader::p4 ? 0x0F : 0xFF));
            std::vector<uint8_t> palette = memoryPalette(picture);
            std::size_t at = std::size_t{index} * 3;
            if (at + 2 >= palette.size()) {
                // A picture that carries no palette reads as a fixed grey ramp.
                uint8_t grey = readerOf(picture) == PicReader::p4 ? static_cast<uint8_t>(index * 17) : index;
                return makePixel(grey, grey, grey, index);
            }
            return makePixel(palette[at], palette[at + 1], palette[at + 2], index);
        }
        case PicReader::p12:
            return makePixel(bits(code, 4, 4) * 17, bits(code, 8, 4) * 17, bits(code, 0, 4) * 17);
        case PicReader::p15:
            return makePixel(from5(bits(code, 5, 5)), from5(bits(code, 10, 5)), from5(bits(code, 0, 5)));
        case PicReader::p16: {
            uint8_t i = (code & 1) != 0 ? 4 : 0;
            return makePixel(from5(bits(code, 6, 5)) | i, from5(bits(code, 11, 5)) | i, from5(bits(code, 1, 5)) | i);
        }
        case PicReader::p24:
            return makePixel(bits(code, 8, 8), bits(code, 16, 8), bits(code, 0, 8));
        case PicReader::pmac:
            return makePixel(from5(bits(code, 10, 5)), from5(bits(code, 5, 5)), from5(bits(code, 0, 5)));
        case PicReader::p16m1: {
            auto fiveBits = [](uint8_t v) { return static_cast<uint8_t>(v == 0 ? 0 : from5(v) | 4); };
            return makePixel(fiveBits(bits(code, 5, 5)), static_cast<uint8_t>(bits(code, 10, 6) * 4),
                             fiveBits(bits(code, 0, 5)));
        }
        case PicReader::p8va:
            return code & 0xFFFF;
        case PicReader::none:
            break;
    }
    return 0;
}

std::vector<std::vector<PixelWord>> expectedLines(const PicPicture& picture, const PicDamage& damage) {
    std::vector<PixelWord> words = wantedWords(picture, damage);
    std::vector<uint8_t> palette = memoryPalette(picture);
    std::size_t width = picture.width;
    std::vector<std::vector<PixelWord>> lines;
    for (std::size_t y = 0; y < picture.height; ++y) {
        auto begin = words.begin() + static_cast<std::ptrdiff_t>(y * width);
        std::vector<PixelWord> line(begin, begin + static_cast<std::ptrdiff_t>(width));
        // Machine 1 in mode 2, whatever the high byte of the type word: each code
        // holds the indices of two neighbouring pixels, and the doubled line is
        // handed on as two lines of the same width.
        if ((picture.typeWord & 0xFF) != 0x21) {
            lines.push_back(std::move(line));
            continue;
        }
        std::vector<PixelWord> pairs;
        for (PixelWord word : line)
            for (uint8_t index : {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)})
                pairs.push_back(makePixel(palette[index * 3u], palette[index * 3u + 1], palette[index * 3u + 2], index));
        lines.emplace_back(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(width));
        lines.emplace_back(pairs.begin() + static_cast<std::ptrdiff_t>(width), pairs.end());
    }
    return lines;
}

PicEncoding encodePic(const PicPicture& picture, const PicDamage& damage) {
    PicEncoding result;
    PicBitWriter out;
    for (char c : damage.id) out.put(static_cast<uint8_t>(c), 8);
    for (char c : picture.comment) out.put(static_cast<uint8_t>(c), 8);
    out.put(0x1A, 8);
    out.put(damage.separator, 8);
    out.put(picture.typeWord, 16);
    out.put(picture.depth, 16);
    out.put(picture.width, 16);
    out.put(picture.height, 16);
    if (machineOf(picture) == 15) {
        out.put(picture.posX, 16);
        out.put(picture.posY, 16);
        out.put(picture.aspectX, 8);
        out.put(picture.aspectY, 8);
        if (picture.depth <= 8) out.put(picture.paletteBits, 8);
    }
    if (carriesPalette(picture)) putPalette(picture, out);

    result.dataBit = out.bitCount();
    uint32_t firstLength = std::max<uint32_t>(damage.firstLength, 1);
    putPicLength(out, firstLength);
    if (readerOf(picture) != PicReader::none) {
        std::vector<PixelWord> want = wantedWords(picture, damage);
        DataWriter data(picture, want, out, result.stats);
        data.write(std::min<std::size_t>(firstLength - 1, want.size()));
    }

    result.bytes = std::move(out.bytes);
    if (damage.cutAt >= 0 && static_cast<std::size_t>(damage.cutAt) < result.bytes.size())
        result.bytes.resize(static_cast<std::size_t>(damage.cutAt));
    std::size_t drop = std::min<std::size_t>(damage.dropLast > 0 ? damage.dropLast : 0, result.bytes.size());
    result.bytes.resize(result.bytes.size() - drop);
    return result;
}

std::string bytesOf(const PicEncoding& encoding) { return std::string(encoding.bytes.begin(), encoding.bytes.end()); }

std::string mfgedComment(int posX, int posY, const std::string& text) {
    char fields[16];
    std::snprintf(fields, sizeof fields, "%04d%04d", posX % 10000, posY % 10000);
    return "/mfged5/" + std::string(fields) + text;
}

std::string mmComment(const std::vector<std::string>& keys, const std::string& text) {
    std::string comment = "/MM/";
    for (const std::string& key : keys) comment += key + "/";
    return comment + ":" + text;
}

PicPicture pictureOfKind(const PicKind& kind, uint16_t width, uint16_t height) {
    PicPicture picture;
    picture.typeWord = kind.typeWord;
    picture.depth = kind.depth;
    picture.width = width;
    picture.height = height;
    picture.paletteBits = kind.paletteBits;
    return picture;
}
