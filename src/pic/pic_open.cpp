// Opening a PIC file: the ID, the comment with its "/mfged5/" and "/MM/" forms, the
// header words, the machine-15 extension and the palette, read through the bit
// reader into a new PicImage; and the release of that record.
#include "pic/pic_open.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/allocation.h"
#include "pic/bit_reader.h"
#include "pic/colour_readers.h"
#include "pic/reconstruct.h"

namespace {

constexpr int16_t kSmallBufferSize = 2048;
constexpr int16_t kBufferSize = 0x6000;

// A zero-filled block of count items of size bytes, as bytes.
Block<uint8_t> callocBytes(const MemoryHooks* memory, uint16_t count, uint16_t size, const EventSink& events) {
    return blockOrReport<uint8_t>(memory, count, size, events, static_cast<std::size_t>(count) * size);
}

// A four-digit decimal field: each character counts as its code minus the code of
// '0', unchecked, in 16-bit arithmetic. When fewer than four characters are left in
// the text, the field is left as it was rather than made up from a part of a number.
void readFourDigits(const char* text, std::size_t available, int16_t& field) {
    if (available < 4) return;
    int value = 0;
    for (int i = 0; i < 4; ++i) value = value * 10 + (static_cast<signed char>(text[i]) - '0');
    field = static_cast<int16_t>(value);
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// 2^depth palette entries for depths 0 to 8; a negative depth (a header word of
// 0x8000 or more) has no palette.
uint16_t paletteEntries(int16_t depth) { return depth < 0 ? 0 : static_cast<uint16_t>(1u << depth); }

// Machine 0: 16 bits an entry, green 5, red 5, blue 5 and an intensity bit that adds
// 4 to all three components.
void readMachine0Palette(PicImage& picture, uint16_t entries) {
    uint8_t* entry = picture.palette.get();
    for (uint16_t i = 0; i < entries; ++i, entry += 3) {
        uint8_t green = static_cast<uint8_t>(getBits(picture.in, 5) << 3);
        uint8_t red = static_cast<uint8_t>(getBits(picture.in, 5) << 3);
        uint8_t blue = static_cast<uint8_t>(getBits(picture.in, 5) << 3);
        uint8_t intensity = getBit(picture.in) == 1 ? 4 : 0;
        entry[0] = red | intensity;
        entry[1] = green | intensity;
        entry[2] = blue | intensity;
    }
}

// Machine 15: three fields of paletteBits bits, green, red, blue, each moved up to
// the top of its byte.
void readMachine15Palette(PicImage& picture, uint16_t entries) {
    int bits = picture.paletteBits;
    int shift = 8 - bits;
    uint8_t* entry = picture.palette.get();
    for (uint16_t i = 0; i < entries; ++i, entry += 3) {
        uint8_t green = static_cast<uint8_t>(getBits(picture.in, bits) << shift);
        uint8_t red = static_cast<uint8_t>(getBits(picture.in, bits) << shift);
        uint8_t blue = static_cast<uint8_t>(getBits(picture.in, bits) << shift);
        entry[0] = red;
        entry[1] = green;
        entry[2] = blue;
    }
}

// The machine-dependent part of the header: aspect, extension and palette.
PicResult readMachinePart(PicImage& picture) {
    switch (picture.machine) {
        case 0: {
            picture.aspectX = machine0AspectX(picture.depth);
            picture.aspectY = machine0AspectY(picture.depth);
            if (picture.depth > 8) return PicResult::ok;
            uint16_t entries = paletteEntries(picture.depth);
            if (entries == 0) return PicResult::ok;
            picture.palette = callocBytes(&picture.memory, entries, 3, picture.events);
            if (!picture.palette) return PicResult::noMemory;
            readMachine0Palette(picture, entries);
            return PicResult::ok;
        }
        case 1:
            if (codesTwoPixels(picture)) {
                picture.palette = build256Palette(&picture.memory, picture.events);
                if (!picture.palette) return PicResult::noFixedMemory;
                picture.depth = 8;
            }
            picture.aspectX = 1;
            picture.aspectY = 1;
            if (picture.mode == 0) {
                if (picture.width == 640 && picture.height >= 200) {
                    picture.aspectY = 2;
                } else if (picture.width == 320 && picture.height >= 400) {
                    picture.aspectX = 2;
                }
            }
            return PicResult::ok;
        case 2:
        case 3:
            picture.aspectX = 1;
            picture.aspectY = 1;
            return PicResult::ok;
        case 15: {
            uint16_t x = getWord(picture.in);
            uint16_t y = getWord(picture.in);
            picture.posX = x == 0xFFFF ? 0 : static_cast<int16_t>(x);
            picture.posY = y == 0xFFFF ? 0 : static_cast<int16_t>(y);
            picture.aspectX = getByte(picture.in);
            picture.aspectY = getByte(picture.in);
            if (picture.aspectX == 0 || picture.aspectY == 0) {
                picture.aspectX = 1;
                picture.aspectY = 1;
            }
            if (picture.depth > 8) return PicResult::ok;
            picture.paletteBits = getByte(picture.in);
            if (picture.paletteBits > 8) {
                report(picture.events, Event::paletteTooWide);
                return PicResult::paletteTooWide;
            }
            uint16_t entries = paletteEntries(picture.depth);
            if (entries == 0) return PicResult::ok;
            picture.palette = callocBytes(&picture.memory, entries, 3, picture.events);
            if (!picture.palette) return PicResult::noMemory;
            readMachine15Palette(picture, entries);
            return PicResult::ok;
        }
        default:
            report(picture.events, Event::unknownType);
            return PicResult::ok;
    }
}

// Reads the ID, the comment, the header words and the machine's part; the result of
// the first thing that fails.
PicResult readHeader(PicImage& picture) {
    // The ID, one byte at a time; the first byte that differs ends the test.
    for (char expected : {'P', 'I', 'C'}) {
        if (getByte(picture.in) != static_cast<uint8_t>(expected)) {
            if (picture.in.failed) return PicResult::truncated;
            // The zeros that stand in for bytes not yet come are no verdict.
            if (picture.in.waiting) return PicResult::needMore;
            report(picture.events, Event::notPic);
            return PicResult::notPic;
        }
    }

    // The comment runs to 0x1A. Zero bytes are left out and bytes past the capacity
    // are read and dropped, so that the header after a long comment is still found.
    // A file without the 0x1A runs into the end-of-file rule of the bit reader: the
    // zeros it supplies are no text, so the comment ends when the reader fails.
    // A source that waits supplies zeros too, which would never end the comment.
    PicComment& stored = picture.comment;
    for (;;) {
        uint8_t c = getByte(picture.in);
        if (picture.in.failed) return PicResult::truncated;
        if (picture.in.waiting) return PicResult::needMore;
        if (c == 0x1A) break;
        if (c == 0x00) continue;
        if (stored.length < kCommentCapacity) stored.text[stored.length++] = static_cast<char>(c);
    }
    stored.text[stored.length] = 0;
    picture.shownComment = 0;

    if (getByte(picture.in) != 0x00) {
        if (picture.in.failed) return PicResult::truncated;
        if (picture.in.waiting) return PicResult::needMore;
        report(picture.events, Event::badHeader);
        return PicResult::badHeader;
    }

    picture.typeWord = getWord(picture.in);
    picture.machine = static_cast<int16_t>(picture.typeWord & 0x0F);
    picture.mode = static_cast<int16_t>((picture.typeWord >> 4) & 0x0F);
    picture.depth = static_cast<int16_t>(getWord(picture.in));
    picture.width = static_cast<int16_t>(getWord(picture.in));
    picture.height = static_cast<int16_t>(getWord(picture.in));
    picture.lines = picture.height;
    if (picture.in.failed) return PicResult::truncated;
    if (picture.in.waiting) return PicResult::needMore;

    PicResult machinePart = readMachinePart(picture);
    if (picture.in.failed) return PicResult::truncated;
    if (picture.in.waiting) return PicResult::needMore;
    if (machinePart != PicResult::ok) return machinePart;
    // A file that ends before its header and palette do is damaged, not a picture of
    // made-up size: the zeros supplied past its end would give it one (often of no
    // lines at all) and its conversion would replace a good output with nothing.
    // Nor is a size of 0, or of 0x8000 and more (negative, read as the signed
    // numbers the sizes are), a picture: nothing could be decoded or written of it.
    if (picture.in.overruns > 0 || picture.width <= 0 || picture.height <= 0) {
        report(picture.events, Event::badHeader);
        return PicResult::badHeader;
    }
    picture.reader = chooseReader(picture);

    const char* comment = picture.comment.c_str();
    if (startsWith(comment, "/mfged5/")) {
        std::size_t size = picture.comment.size();
        readFourDigits(comment + 8, size - 8, picture.posX);
        readFourDigits(comment + 12, size >= 12 ? size - 12 : 0, picture.posY);
        // A comment that ends inside the two fields has an empty comment proper.
        picture.shownComment = size < 16 ? size : 16;
    }
    if (startsWith(comment, "/MM/")) parseMmHeader(picture);
    return PicResult::ok;
}

}  // namespace

PicPtr openPic(const ByteSource& source, const PicOpenOptions& options, PicResult& result) {
    result = PicResult::noMemory;
    PicPtr picture(nullptr, RecordRelease<PicImage>{options.memory});
    if (allocationAllowed(1, sizeof(PicImage))) picture = makeRecord<PicImage>(options.memory);
    if (!picture) {
        report(options.events, Event::noMemory, 1, static_cast<long>(sizeof(PicImage)));
        return picture;
    }
    // From here on the record holds its hooks, and every block of it refers to them.
    if (options.memory != nullptr) picture->memory = *options.memory;
    picture.get_deleter().hooks = &picture->memory;
    picture->traceLevel = options.traceLevel;
    picture->stopAtReadError = options.stopAtReadError;
    picture->events = options.events;
    picture->in.memory = &picture->memory;
    picture->in.events = options.events;
    picture->in.overrunsAllowed = options.overrunsAllowed;
    picture->in.source = source;
    picture->in.kept = Block<uint8_t>(nullptr, BlockRelease<uint8_t>{&picture->memory});
    picture->in.replay = Block<uint8_t>(nullptr, BlockRelease<uint8_t>{&picture->memory});
    picture->decoder.codeMap.memory = &picture->memory;
    if (!startReader(picture->in, options.smallBuffer ? kSmallBufferSize : kBufferSize)) {
        picture.reset();
        return picture;
    }
    result = readHeader(*picture);
    // A source that cannot be read is no picture of any kind, whatever its zeros made
    // of the header.
    if (result != PicResult::needMore && picture->in.readFailed && options.stopAtReadError)
        result = PicResult::readFailed;
    if (result != PicResult::ok) closePic(std::move(picture));
    return picture;
}

void parseMmHeader(PicImage& picture) {
    trace(picture, Event::mmHeaderTrace);
    std::size_t size = std::strlen(picture.comment.c_str());
    Block<char> copy = allocateBlock<char>(&picture.memory, size + 1);
    if (!copy) {
        picture.mmUnread = true;
        report(picture.events, Event::mmNoMemory);
        return;
    }
    std::memcpy(copy.get(), picture.comment.c_str(), size + 1);

    int xs = 0, xf = 0, my = 0, mk = 0, mhy = 0;
    int16_t ms = 8;
    // Tokens from character 4 on, separated by runs of '/'. Each token is cut out of
    // the copy with a terminator in place of the '/' after it.
    std::size_t pos = size < 4 ? size : 4;
    for (;;) {
        while (pos < size && copy[pos] == '/') ++pos;
        if (pos >= size) break;
        std::size_t start = pos;
        while (pos < size && copy[pos] != '/') ++pos;
        copy[pos] = '\0';
        const char* token = copy.get() + start;
        std::size_t tokenLength = pos - start;
        if (pos < size) ++pos;
        if (token[0] == ':') {
            picture.shownComment = start + 1;
            break;
        }
        if (tracing(picture)) reportText(picture.events, Event::mmTokenTrace, token);
        if (startsWith(token, "XY")) {
            readFourDigits(token + 2, tokenLength - 2, picture.posX);
            readFourDigits(token + 6, tokenLength >= 6 ? tokenLength - 6 : 0, picture.posY);
        } else if (startsWith(token, "AU")) {
            for (std::size_t i = 0; i < kAuthorCapacity; ++i) {
                char c = token[2 + i];
                if (c == '\0' || c == '/' || c == 0x1A) break;
                picture.author[i] = c;
            }
        } else if (std::strcmp(token, "XSN") == 0) {
            xs = 1;
        } else if (std::strcmp(token, "XSS") == 0) {
            xs = 2;
        } else if (std::strcmp(token, "XFH") == 0) {
            xf = 1;
        } else if (std::strcmp(token, "XFL") == 0) {
            xf = 2;
        } else if (std::strcmp(token, "MK") == 0) {
            mk = 1;
        } else if (std::strcmp(token, "MY") == 0) {
            my = 1;
        } else if (std::strcmp(token, "MHY") == 0) {
            mhy = 1;
        } else if (startsWith(token, "MS")) {
            ms = static_cast<int16_t>(std::strtol(token + 2, nullptr, 16));
        }
    }

    if (xs == 1) {
        picture.aspectX = xf == 2 ? 32 : 13;
        picture.aspectY = xf == 2 ? 25 : 9;
    } else if (xs == 2) {
        picture.aspectX = 1;
        picture.aspectY = 1;
    }
    if (my == 1) picture.aspectY = static_cast<int16_t>(picture.aspectY * 2);
    if (tracing(picture)) {
        EventArgs keys;
        const long values[6] = {xs, xf, my, mk, mhy, ms};
        for (int i = 0; i < 6; ++i) keys.n[i] = values[i];
        report(picture.events, Event::mmKeysTrace, keys);
    }
}

void closePic(PicPtr picture) {
    if (!picture) return;
    picture->palette.reset();
    picture->in.buffer.reset();
    releaseDecodeBuffers(*picture);
    picture->decoder.splitLine.reset();
    picture.reset();
}

Block<uint8_t> build256Palette(const MemoryHooks* memory, const EventSink& events) {
    Block<uint8_t> palette = callocBytes(memory, 256, 3, events);
    if (!palette) return nullptr;
    auto level = [](int value, int step, int top) { return static_cast<uint8_t>(value == 0 ? 0 : step * value + top); };
    uint8_t* entry = palette.get();
    for (int g = 0; g < 8; ++g) {
        for (int r = 0; r < 8; ++r) {
            for (int b = 0; b < 4; ++b, entry += 3) {
                entry[0] = level(r, 32, 31);
                entry[1] = level(g, 32, 31);
                entry[2] = level(b, 64, 47);
            }
        }
    }
    return palette;
}
