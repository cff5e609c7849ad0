// The plain decoder of the tests: bit by bit and pixel by pixel.
#include "support/plain_decoder.h"

#include <fstream>
#include <iterator>
#include <list>

#include "pic/bit_reader.h"
#include "pic/colour_readers.h"
#include "pic/reconstruct.h"

namespace {

long asLong(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }

// The detailed trace, silent once the bits have failed.
void plainTrace(const PicImage& picture, const PlainBits& bits, Event event, long a = 0, long b = 0, long c = 0) {
    if (picture.traceLevel == 2 && !bits.failed) report(picture.events, event, a, b, c);
}

// How a new colour is coded: its fields' width, whether it goes through the cache,
// and the trace event that tells it.
enum class Coding { p4, p8, p12, p15, p16, p24, pmac15, pmac16, p16m1, p8va };

struct CodingFacts {
    int bits;
    bool cached;
    Event traced;
};

CodingFacts factsOf(Coding coding) {
    switch (coding) {
        case Coding::p4: return {4, false, Event::p4Trace};
        case Coding::p8: return {8, false, Event::p8Trace};
        case Coding::p12: return {12, true, Event::p12Trace};
        case Coding::p15: return {15, true, Event::p15Trace};
        case Coding::p16: return {16, true, Event::p16Trace};
        case Coding::p24: return {24, true, Event::p24Trace};
        case Coding::pmac15: return {15, true, Event::pmacTrace};
        case Coding::pmac16: return {16, true, Event::pmacTrace};
        case Coding::p16m1: return {16, true, Event::p16Trace};
        case Coding::p8va: return {16, true, Event::p8vaTrace};
    }
    return {0, false, Event::p4Trace};
}

// The fields of a new colour, the first in the code's top bits, as pixel words: green,
// red, blue in the file (Macintosh pictures: red, green, blue), each widened to 8
// bits as the table of colour_readers.h says.
PixelWord colourOf(const PicImage& picture, Coding coding, uint32_t code) {
    auto field = [code](int shift, int width) { return (code >> shift) & ((1u << width) - 1); };
    auto byte = [](unsigned value) { return static_cast<uint8_t>(value); };
    switch (coding) {
        case Coding::p4: return palettePixel(picture, byte(code), 4);
        case Coding::p8: return palettePixel(picture, byte(code), 8);
        case Coding::p12: return makePixel(byte(field(4, 4) * 17), byte(field(8, 4) * 17), byte(field(0, 4) * 17));
        case Coding::p15: return makePixel(byte(field(5, 5) * 8), byte(field(10, 5) * 8), byte(field(0, 5) * 8));
        case Coding::p16: {
            unsigned i = field(0, 1) * 4;
            return makePixel(byte(field(6, 5) * 8 + i), byte(field(11, 5) * 8 + i), byte(field(1, 5) * 8 + i));
        }
        case Coding::p24: return makePixel(byte(field(8, 8)), byte(field(16, 8)), byte(field(0, 8)));
        case Coding::pmac15:
        case Coding::pmac16: return makePixel(byte(field(10, 5) * 8), byte(field(5, 5) * 8), byte(field(0, 5) * 8));
        case Coding::p16m1: {
            auto lifted = [](unsigned c) { return static_cast<uint8_t>(c * 8 + (c != 0 ? 4 : 0)); };
            return makePixel(lifted(field(5, 5)), byte(field(10, 6) * 4), lifted(field(0, 5)));
        }
        case Coding::p8va: return code & 0xFFFF;
    }
    return 0;
}

// The coding of the picture by depth and machine, after the events that the choice
// tells; false for a depth without one.
bool codingOf(const PicImage& picture, Coding& coding) {
    switch (picture.depth) {
        case 4: coding = Coding::p4; break;
        case 8: coding = Coding::p8; break;
        case 12: coding = Coding::p12; break;
        case 15: coding = Coding::p15; break;
        case 16: coding = Coding::p16; break;
        case 24: coding = Coding::p24; break;
        case 32: report(picture.events, Event::depth32); return false;
        default: report(picture.events, Event::badDepth); return false;
    }
    if (picture.machine == 1 && picture.mode == 2) coding = Coding::p8va;
    else if (picture.machine == 1 && picture.depth == 16) coding = Coding::p16m1;
    else if (picture.machine == 3 && picture.depth == 15) coding = Coding::pmac15;
    else if (picture.machine == 3 && picture.depth == 16) coding = Coding::pmac16;
    else if (picture.machine != 0 && picture.machine != 1 && picture.machine != 2 && picture.machine != 3 &&
             picture.machine != 15)
        report(picture.events, Event::unknownType);
    return true;
}

// The 128 slots and their order of use, the most recent first; at the start slot 0
// is the most recent and slot 1 the least, so new colours go to slots 1, 2, 3, ...
struct PlainCache {
    PixelWord colours[128] = {};
    std::list<unsigned> order;

    PlainCache() {
        order.push_back(0);
        for (unsigned slot = 127; slot >= 1; --slot) order.push_back(slot);
    }
    PixelWord use(unsigned slot) {
        order.remove(slot);
        order.push_front(slot);
        return colours[slot];
    }
    void insert(PixelWord colour) {
        unsigned slot = order.back();
        order.pop_back();
        order.push_front(slot);
        colours[slot] = colour;
    }
};

PixelWord readPlainColour(const PicImage& picture, PlainBits& bits, Coding coding, PlainCache& cache) {
    CodingFacts facts = factsOf(coding);
    if (facts.cached && bits.take() == 1) {
        PixelWord colour = cache.use(bits.take(7));
        plainTrace(picture, bits, Event::cacheHitTrace, static_cast<long>(colour));
        return colour;
    }
    // Macintosh at 16 bits: the leading bit carries nothing.
    if (coding == Coding::pmac16) bits.take();
    PixelWord colour = colourOf(picture, coding, bits.take(coding == Coding::pmac16 ? 15 : facts.bits));
    if (facts.cached) cache.insert(colour);
    plainTrace(picture, bits, facts.traced, static_cast<long>(colour));
    return colour;
}

}  // namespace

int PlainBits::take() {
    uint64_t byte = bit / 8;
    if (bit % 8 == 0 && byte >= bytes.size() && (byte - bytes.size()) % 4 == 0 && !failed) {
        report(events, Event::readPastEnd);
        if (++overruns > overrunsAllowed) failed = true;
    }
    int value = byte < bytes.size() ? bytes[byte] >> (7 - bit % 8) & 1 : 0;
    ++bit;
    return value;
}

uint32_t PlainBits::take(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = value << 1 | static_cast<uint32_t>(take());
    return value;
}

uint32_t PlainBits::length() {
    int k = 0;
    while (take() == 1) ++k;
    // v + 2^(k+1) - 1 in 32 bits.
    uint32_t base = k + 1 >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << (k + 1)) - 1;
    return take(k + 1) + base;
}

PlainBits plainBitsOf(const PicImage& picture, const std::string& path) {
    PlainBits bits;
    std::ifstream file(path, std::ios::binary);
    bits.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    bits.bit = bitsTaken(picture.in);
    bits.overrunsAllowed = picture.in.overrunsAllowed;
    bits.overruns = picture.in.overruns;
    bits.failed = picture.in.failed;
    bits.events = picture.in.events;
    return bits;
}

void readPlainChain(const PicImage& picture, PlainBits& bits, std::vector<std::vector<uint8_t>>& codes, long x,
                    long y) {
    // 1 1: x + 1, code 3; 1 0: x, code 4; 0 1: x - 1, code 5; 0 0 1 1: x + 2, code 2;
    // 0 0 1 0: x - 2, code 6; 0 0 0: the end. A mark only within the lines decoded.
    for (long steps = 0;; ++steps) {
        int code = 0;
        if (bits.take() == 1) code = bits.take() == 1 ? 3 : 4;
        else if (bits.take() == 1) code = 5;
        else if (bits.take() == 1) code = bits.take() == 1 ? 2 : 6;
        if (code == 0) {
            plainTrace(picture, bits, Event::chainEndTrace, steps);
            return;
        }
        ++y;
        x += 4 - code;
        if (y < static_cast<long>(codes.size()) && x >= 0 && x < picture.width) codes[y][x] = static_cast<uint8_t>(code);
        plainTrace(picture, bits, Event::chainStepTrace, x, y);
    }
}

// Hands a row on, and tells its line number at the trace levels that tell them.
static bool passPlainRow(const PicImage& picture, const PixelWord* row, int16_t y, const PlainTarget& target) {
    if (!target.take(target.context, row)) return false;
    if (picture.traceLevel == 1) report(picture.events, Event::lineCount, y);
    else if (picture.traceLevel == 2) report(picture.events, Event::lineCountTrace, y);
    return true;
}

PicResult decodePlainly(PicImage& picture, const std::string& path, const PlainTarget& target) {
    Coding coding;
    if (!codingOf(picture, coding)) return PicResult::badDepth;
    const int width = picture.width;
    if (width <= 0 || picture.lines <= 0) return PicResult::ok;
    PlainBits bits = plainBitsOf(picture, path);
    PlainCache cache;
    std::vector<std::vector<uint8_t>> codes(picture.lines, std::vector<uint8_t>(width, 0));
    std::vector<PixelWord> rows[2] = {std::vector<PixelWord>(width, 0), std::vector<PixelWord>(width, 0)};
    std::vector<PixelWord> halves(2 * width);

    PixelWord colour = 0;
    uint32_t remaining = 0;
    bool changePoint = true;
    uint32_t first = bits.length();
    if (first != 1) {
        plainTrace(picture, bits, Event::lengthTrace, asLong(first));
        if (!bits.failed) report(picture.events, Event::firstLength, static_cast<int16_t>(first));
        remaining = first - 1;
        changePoint = false;
    }
    if (bits.failed) return PicResult::truncated;

    for (int16_t y = 0; y < picture.lines; ++y) {
        std::vector<PixelWord>& line = rows[y & 1];
        const std::vector<PixelWord>& above = rows[(y + 1) & 1];
        for (int x = 0; x < width; ++x) {
            if (changePoint) {
                colour = readPlainColour(picture, bits, coding, cache);
                if (bits.take() == 1) readPlainChain(picture, bits, codes, x, y);
                remaining = bits.length();
                plainTrace(picture, bits, Event::changePointTrace, static_cast<long>(colour), asLong(remaining));
            }
            // A mark takes the colour of its source above, unless the source is off
            // the line.
            int code = codes[y][x];
            if (code != 0 && x + code - 4 >= 0 && x + code - 4 < width) {
                colour = above[x + code - 4];
                plainTrace(picture, bits, Event::chainedPixelTrace, static_cast<long>(colour), x + code - 4, y);
            }
            line[x] = colour;
            --remaining;
            changePoint = remaining == 0;
        }
        if (bits.failed) return PicResult::truncated;
        // Machine 1 in mode 2 codes two palette pixels a code, the low byte first,
        // whatever the high byte of its type word: the halves are two rows.
        if (picture.machine != 1 || picture.mode != 2) {
            if (!passPlainRow(picture, line.data(), y, target)) return PicResult::refused;
            continue;
        }
        for (int x = 0; x < width; ++x) {
            halves[2 * x] = palettePixel(picture, static_cast<uint8_t>(line[x]), 8);
            halves[2 * x + 1] = palettePixel(picture, static_cast<uint8_t>(line[x] >> 8), 8);
        }
        if (!passPlainRow(picture, halves.data(), y, target) || !passPlainRow(picture, halves.data() + width, y, target))
            return PicResult::refused;
    }
    return PicResult::ok;
}
