// Opening a PIC file: the ID, the comment with its "/mfged5/" and "/MM/" forms, the
// header words, the machine-15 extension and the palette, read through the bit
// reader into a new PicImage; and the release of that record.
#include "pic/pic_open.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/file_services.h"
#include "driver/messages.h"
#include "pic/bit_reader.h"
#include "pic/trace.h"
#include "platform/console.h"

namespace {

constexpr int16_t kSmallBufferSize = 2048;
constexpr int16_t kBufferSize = 0x6000;
constexpr std::size_t kCommentCapacity = 4094;  // stored bytes, without the terminator

// A zero-filled block of count items of size bytes, under the same rules and with
// the same message as callocOrWarn.
std::unique_ptr<uint8_t[]> callocBytes(uint16_t count, uint16_t size) {
    if (!allocationAllowed(count, size)) {
        warnNoMemory(count, size);
        return nullptr;
    }
    std::size_t bytes = static_cast<std::size_t>(count) * size;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
    if (!block) warnNoMemory(count, size);
    return block;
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
        uint8_t green = static_cast<uint8_t>(getBits(picture, 5) << 3);
        uint8_t red = static_cast<uint8_t>(getBits(picture, 5) << 3);
        uint8_t blue = static_cast<uint8_t>(getBits(picture, 5) << 3);
        uint8_t intensity = getBit(picture) == 1 ? 4 : 0;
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
        uint8_t green = static_cast<uint8_t>(getBits(picture, bits) << shift);
        uint8_t red = static_cast<uint8_t>(getBits(picture, bits) << shift);
        uint8_t blue = static_cast<uint8_t>(getBits(picture, bits) << shift);
        entry[0] = red;
        entry[1] = green;
        entry[2] = blue;
    }
}

// The machine-dependent part of the header: aspect, extension and palette. Gives
// false when the palette cannot be allocated.
bool readMachinePart(PicImage& picture) {
    switch (picture.machine) {
        case 0: {
            picture.aspectX = picture.depth == 4 ? 1 : 13;
            picture.aspectY = picture.depth == 4 ? 1 : 9;
            if (picture.depth > 8) return true;
            uint16_t entries = paletteEntries(picture.depth);
            if (entries == 0) return true;
            picture.palette = callocBytes(entries, 3);
            if (!picture.palette) return false;
            readMachine0Palette(picture, entries);
            return true;
        }
        case 1:
            if (picture.mode == 2) {
                picture.palette = build256Palette();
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
            return true;
        case 2:
        case 3:
            picture.aspectX = 1;
            picture.aspectY = 1;
            return true;
        case 15: {
            uint16_t x = getWord(picture);
            uint16_t y = getWord(picture);
            picture.posX = x == 0xFFFF ? 0 : static_cast<int16_t>(x);
            picture.posY = y == 0xFFFF ? 0 : static_cast<int16_t>(y);
            picture.aspectX = getByte(picture);
            picture.aspectY = getByte(picture);
            if (picture.aspectX == 0 || picture.aspectY == 0) {
                picture.aspectX = 1;
                picture.aspectY = 1;
            }
            if (picture.depth > 8) return true;
            picture.paletteBits = getByte(picture);
            if (picture.paletteBits > 8) {
                say("%s", msg::paletteTooWide);
                exitProgram(1);
            }
            uint16_t entries = paletteEntries(picture.depth);
            if (entries == 0) return true;
            picture.palette = callocBytes(entries, 3);
            if (!picture.palette) return false;
            readMachine15Palette(picture, entries);
            return true;
        }
        default:
            say("%s", msg::unknownType);
            return true;
    }
}

}  // namespace

std::unique_ptr<PicImage> openPic(const char* path, int smallBuffer) {
    if (!allocationAllowed(1, sizeof(PicImage))) {
        warnNoMemory(1, sizeof(PicImage));
        return nullptr;
    }
    std::unique_ptr<PicImage> picture(new (std::nothrow) PicImage());
    if (!picture) {
        warnNoMemory(1, sizeof(PicImage));
        return nullptr;
    }
    picture->path = path;
    picture->file = fopenOrWarn(path, "rb");
    if (!picture->file) {
        closePic(std::move(picture));
        return nullptr;
    }
    picture->bufSize = smallBuffer != 0 ? kSmallBufferSize : kBufferSize;
    picture->buffer.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(picture->bufSize)]());
    if (!picture->buffer) {
        closePic(std::move(picture));
        return nullptr;
    }

    // The ID, one byte at a time; the first byte that differs ends the test.
    for (char expected : {'P', 'I', 'C'}) {
        if (getByte(*picture) != static_cast<uint8_t>(expected)) {
            say("%s", msg::notPic);
            closePic(std::move(picture));
            return nullptr;
        }
    }

    // The comment runs to 0x1A. Zero bytes are left out and bytes past the capacity
    // are read and dropped, so that the header after a long comment is still found.
    // A file without the 0x1A runs into the end-of-file rule of the bit reader, which
    // ends the program at its second overrun.
    char text[kCommentCapacity + 2];
    std::size_t length = 0;
    for (;;) {
        uint8_t c = getByte(*picture);
        if (c == 0x1A) break;
        if (c == 0x00) continue;
        if (length < kCommentCapacity) text[length++] = static_cast<char>(c);
    }
    picture->comment.assign(text, length);
    picture->shownComment = 0;

    if (getByte(*picture) != 0x00) {
        say("%s", msg::badHeader);
        closePic(std::move(picture));
        return nullptr;
    }

    picture->typeWord = getWord(*picture);
    picture->machine = static_cast<int16_t>(picture->typeWord & 0x0F);
    picture->mode = static_cast<int16_t>((picture->typeWord >> 4) & 0x0F);
    picture->depth = static_cast<int16_t>(getWord(*picture));
    picture->width = static_cast<int16_t>(getWord(*picture));
    picture->outWidth = picture->width;
    picture->height = static_cast<int16_t>(getWord(*picture));
    picture->lines = picture->height;

    if (!readMachinePart(*picture)) {
        closePic(std::move(picture));
        return nullptr;
    }
    // A file that ends before its header and palette do is damaged, not a picture of
    // made-up size: the zeros supplied past its end would give it one (often of no
    // lines at all) and its conversion would replace a good output with nothing.
    if (picture->ranPastEnd) {
        say("%s", msg::badHeader);
        closePic(std::move(picture));
        return nullptr;
    }

    const char* comment = picture->comment.c_str();
    if (startsWith(comment, "/mfged5/")) {
        std::size_t size = picture->comment.size();
        readFourDigits(comment + 8, size - 8, picture->posX);
        readFourDigits(comment + 12, size >= 12 ? size - 12 : 0, picture->posY);
        // A comment that ends inside the two fields has an empty comment proper.
        picture->shownComment = size < 16 ? size : 16;
    }
    if (startsWith(comment, "/MM/")) parseMmHeader(*picture);

    picture->outAspectX = picture->aspectX;
    picture->outAspectY = picture->aspectY;
    return picture;
}

void parseMmHeader(PicImage& picture) {
    if (traceLevel == 2) say("%s", msg::mmHeaderTrace);
    std::size_t size = std::strlen(picture.comment.c_str());
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size + 1]);
    if (!copy) {
        say("%s", msg::mmNoMemory);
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
        if (traceLevel == 2) say(msg::mmTokenTrace, token);
        if (startsWith(token, "XY")) {
            readFourDigits(token + 2, tokenLength - 2, picture.posX);
            readFourDigits(token + 6, tokenLength >= 6 ? tokenLength - 6 : 0, picture.posY);
        } else if (startsWith(token, "AU")) {
            for (std::size_t i = 0; i < 18; ++i) {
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
    if (traceLevel == 2) say(msg::mmKeysTrace, xs, xf, my, mk, mhy, static_cast<int>(ms));
}

void closePic(std::unique_ptr<PicImage> picture) {
    if (!picture) return;
    picture->file.reset();
    picture->path.clear();
    picture->palette.reset();
    picture->buffer.reset();
    picture->comment.clear();
    picture->lineBuf[0].reset();
    picture->lineBuf[1].reset();
    if (picture->codeMap) {
        int rows = picture->lines < picture->height ? picture->lines : picture->height;
        for (int y = rows - 1; y >= 0; --y) picture->codeMap[y].reset();
        picture->codeMap.reset();
    }
    picture->cache.reset();
    picture->ditherPalette.reset();
    picture->widenBuf.reset();
    picture->splitLine.reset();
    picture.reset();
}

std::unique_ptr<uint8_t[]> build256Palette() {
    std::unique_ptr<uint8_t[]> palette = callocBytes(256, 3);
    if (!palette) exitProgram(1);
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
