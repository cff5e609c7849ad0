// The colour readers, one per colour coding, the 128-slot colour cache that the
// direct-colour codings share, and the choice of the reader for a picture.
#include "pic/colour_readers.h"

#include "driver/file_services.h"
#include "driver/messages.h"
#include "pic/bit_reader.h"
#include "pic/trace.h"
#include "platform/console.h"

namespace {

// What every cached reader shares: a 1 bit names a cache slot, a 0 bit is followed by
// a new colour in the reader's own coding, which then goes into the cache.
PixelWord readCached(PicImage& picture, PixelWord (*readFields)(PicImage&), const char* trace) {
    if (getBit(picture) == 1) {
        uint16_t slot = static_cast<uint16_t>(getBits(picture, 7));
        PixelWord colour = cacheUse(picture, slot);
        if (traceLevel == 2) say(msg::cacheHitTrace, static_cast<unsigned long>(colour));
        return colour;
    }
    PixelWord colour = readFields(picture);
    cacheInsert(picture, colour);
    if (traceLevel == 2) say(trace, static_cast<unsigned long>(colour));
    return colour;
}

// The fields of a new colour, read together as one number.
PixelWord fieldsP12(PicImage& picture) { return colourP12(getBits(picture, 12)); }
PixelWord fieldsP15(PicImage& picture) { return colourP15(getBits(picture, 15)); }
PixelWord fieldsP16(PicImage& picture) { return colourP16(getBits(picture, 16)); }
PixelWord fieldsP24(PicImage& picture) { return colourP24(getBits(picture, 24)); }
PixelWord fieldsP16m1(PicImage& picture) { return colourP16m1(getBits(picture, 16)); }
PixelWord fieldsP8va(PicImage& picture) { return colourP8va(getBits(picture, 16)); }

// Macintosh at 16 bits: a leading bit that carries nothing.
PixelWord fieldsPmac(PicImage& picture) {
    if (picture.depth == 16) getBit(picture);
    return colourPmac(getBits(picture, 15));
}

}  // namespace

PixelWord palettePixel(const PicImage& picture, uint8_t index, int bits) {
    if (picture.palette) {
        const uint8_t* entry = picture.palette.get() + 3 * index;
        return makePixel(entry[0], entry[1], entry[2], index);
    }
    // No palette: a grey ramp, so that the pixels still tell their indices apart.
    uint8_t grey = bits == 4 ? static_cast<uint8_t>(index * 17) : index;
    return makePixel(grey, grey, grey, index);
}

void initColourCache(PicImage& picture) {
    picture.cache = callocOrWarn<ColourCacheSlot>(kCacheSlots, 8);
    if (!picture.cache) exitProgram(1);
    for (int i = 0; i < kCacheSlots; ++i) {
        picture.cache[i].colour = 0;
        picture.cache[i].next = static_cast<uint16_t>((i + 1) % kCacheSlots);
        picture.cache[i].prev = static_cast<uint16_t>((i + kCacheSlots - 1) % kCacheSlots);
    }
    picture.cacheHead = 0;
}

void chooseReader(PicImage& picture) {
    switch (picture.depth) {
        case 4: picture.readColour = readP4; break;
        case 8: picture.readColour = readP8; break;
        case 12: picture.readColour = readP12; break;
        case 15: picture.readColour = readP15; break;
        case 16: picture.readColour = readP16; break;
        case 24: picture.readColour = readP24; break;
        case 32:
            say("%s", msg::depth32);
            exitProgram(1);
        default:
            say("%s", msg::badDepth);
            exitProgram(1);
    }
    switch (picture.machine) {
        case 0:
        case 2:
        case 15: break;
        case 1:
            if (picture.mode == 2) {
                picture.depth = 8;
                picture.readColour = readP8va;
                uint16_t words = static_cast<uint16_t>(2 * picture.width + 1);
                picture.splitLine = callocOrWarn<PixelWord>(words, 4);
            } else if (picture.depth == 16) {
                picture.readColour = readP16m1;
            }
            break;
        case 3:
            if (picture.depth == 15 || picture.depth == 16) picture.readColour = readPmac;
            break;
        default: say("%s", msg::unknownType); break;
    }
}

PixelWord readP4(PicImage& picture) {
    PixelWord colour = palettePixel(picture, static_cast<uint8_t>(getBits(picture, 4)), 4);
    if (traceLevel == 2) say(msg::p4Trace, static_cast<unsigned long>(colour));
    return colour;
}

PixelWord readP8(PicImage& picture) {
    PixelWord colour = palettePixel(picture, static_cast<uint8_t>(getBits(picture, 8)), 8);
    if (traceLevel == 2) say(msg::p8Trace, static_cast<unsigned long>(colour));
    return colour;
}

PixelWord readP12(PicImage& picture) { return readCached(picture, fieldsP12, msg::p12Trace); }
PixelWord readP15(PicImage& picture) { return readCached(picture, fieldsP15, msg::p15Trace); }
PixelWord readP16(PicImage& picture) { return readCached(picture, fieldsP16, msg::p16Trace); }
PixelWord readP24(PicImage& picture) { return readCached(picture, fieldsP24, msg::p24Trace); }
PixelWord readPmac(PicImage& picture) { return readCached(picture, fieldsPmac, msg::pmacTrace); }
PixelWord readP16m1(PicImage& picture) { return readCached(picture, fieldsP16m1, msg::p16Trace); }
PixelWord readP8va(PicImage& picture) { return readCached(picture, fieldsP8va, msg::p8vaTrace); }
