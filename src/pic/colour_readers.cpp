// The colour readers, one per colour coding, the 128-slot colour cache that the
// direct-colour codings share, and the choice of the reader for a picture.
#include "pic/colour_readers.h"

#include "base/file_services.h"
#include "pic/bit_reader.h"

namespace {

// What every cached reader shares: a 1 bit names a cache slot, a 0 bit is followed by
// a new colour in the reader's own coding, which then goes into the cache.
PixelWord readCached(PicImage& picture, PixelWord (*readFields)(PicImage&), Event traced) {
    if (getBit(picture.in) == 1) {
        uint16_t slot = static_cast<uint16_t>(getBits(picture.in, 7));
        PixelWord colour = cacheUse(picture, slot);
        trace(picture, Event::cacheHitTrace, static_cast<long>(colour));
        return colour;
    }
    PixelWord colour = readFields(picture);
    cacheInsert(picture, colour);
    trace(picture, traced, static_cast<long>(colour));
    return colour;
}

// The fields of a new colour, read together as one number.
PixelWord fieldsP12(PicImage& picture) { return colourP12(getBits(picture.in, 12)); }
PixelWord fieldsP15(PicImage& picture) { return colourP15(getBits(picture.in, 15)); }
PixelWord fieldsP16(PicImage& picture) { return colourP16(getBits(picture.in, 16)); }
PixelWord fieldsP24(PicImage& picture) { return colourP24(getBits(picture.in, 24)); }
PixelWord fieldsP16m1(PicImage& picture) { return colourP16m1(getBits(picture.in, 16)); }
PixelWord fieldsP8va(PicImage& picture) { return colourP8va(getBits(picture.in, 16)); }

// Macintosh at 16 bits: a leading bit that carries nothing.
PixelWord fieldsPmac(PicImage& picture) {
    if (picture.depth == 16) getBit(picture.in);
    return colourPmac(getBits(picture.in, 15));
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

bool initColourCache(PicImage& picture) {
    picture.decoder.cache = callocOrReport<ColourCacheSlot>(kCacheSlots, 8, picture.events);
    if (!picture.decoder.cache) return false;
    for (int i = 0; i < kCacheSlots; ++i) {
        picture.decoder.cache[i].colour = 0;
        picture.decoder.cache[i].next = static_cast<uint16_t>((i + 1) % kCacheSlots);
        picture.decoder.cache[i].prev = static_cast<uint16_t>((i + kCacheSlots - 1) % kCacheSlots);
    }
    picture.decoder.cacheHead = 0;
    return true;
}

ColourBits colourBitsOf(const PicImage& picture) {
    switch (picture.depth) {
        case 12: return {4, 4, 4};
        case 15: return {5, 5, 5};
        case 16:
            if (picture.machine == 1) return {5, 6, 5};
            if (picture.machine == 3) return {5, 5, 5};
            return {6, 6, 6};
        default: return {};
    }
}

bool chooseReader(PicImage& picture) {
    switch (picture.depth) {
        case 4: picture.decoder.readColour = readP4; break;
        case 8: picture.decoder.readColour = readP8; break;
        case 12: picture.decoder.readColour = readP12; break;
        case 15: picture.decoder.readColour = readP15; break;
        case 16: picture.decoder.readColour = readP16; break;
        case 24: picture.decoder.readColour = readP24; break;
        case 32:
            report(picture.events, Event::depth32);
            return false;
        default:
            report(picture.events, Event::badDepth);
            return false;
    }
    switch (picture.machine) {
        case 0:
        case 2:
        case 15: break;
        case 1:
            if (picture.mode == 2) {
                picture.depth = 8;
                picture.decoder.readColour = readP8va;
                uint16_t words = static_cast<uint16_t>(2 * picture.width + 1);
                picture.decoder.splitLine = callocOrReport<PixelWord>(words, 4, picture.events);
            } else if (picture.depth == 16) {
                picture.decoder.readColour = readP16m1;
            }
            break;
        case 3:
            if (picture.depth == 15 || picture.depth == 16) picture.decoder.readColour = readPmac;
            break;
        default: report(picture.events, Event::unknownType); break;
    }
    return true;
}

PixelWord readP4(PicImage& picture) {
    PixelWord colour = palettePixel(picture, static_cast<uint8_t>(getBits(picture.in, 4)), 4);
    trace(picture, Event::p4Trace, static_cast<long>(colour));
    return colour;
}

PixelWord readP8(PicImage& picture) {
    PixelWord colour = palettePixel(picture, static_cast<uint8_t>(getBits(picture.in, 8)), 8);
    trace(picture, Event::p8Trace, static_cast<long>(colour));
    return colour;
}

PixelWord readP12(PicImage& picture) { return readCached(picture, fieldsP12, Event::p12Trace); }
PixelWord readP15(PicImage& picture) { return readCached(picture, fieldsP15, Event::p15Trace); }
PixelWord readP16(PicImage& picture) { return readCached(picture, fieldsP16, Event::p16Trace); }
PixelWord readP24(PicImage& picture) { return readCached(picture, fieldsP24, Event::p24Trace); }
PixelWord readPmac(PicImage& picture) { return readCached(picture, fieldsPmac, Event::pmacTrace); }
PixelWord readP16m1(PicImage& picture) { return readCached(picture, fieldsP16m1, Event::p16Trace); }
PixelWord readP8va(PicImage& picture) { return readCached(picture, fieldsP8va, Event::p8vaTrace); }
