// The colour readers, one per colour coding, the 128-slot colour cache that the
// direct-colour codings share, and the choice of the reader for a picture.
#include "pic/colour_readers.h"

#include "base/allocation.h"
#include "pic/bit_reader.h"

namespace {

// A reader on the record: the colour at the reader's position, with the reads past
// the end it makes told at once.
template <class Coding>
PixelWord readColourOf(PicImage& picture) {
    uint32_t pos = picture.in.pos;
    // Room has to be made before the load below, because the whole colour comes out of that one
    // load: up to 25 bits, a cache flag and 24 bits of colour.
    makeRoom(picture.in, pos);
    // takeColour moves the head through an int reference while the record holds an int16_t, so a
    // local carries it and is written back afterwards.
    int head = picture.decoder.cacheHead;
    uint64_t bits = peekBits(picture.in.buffer.get(), pos);
    PixelWord colour = takeColour<Coding, true>(picture, bits, pos, picture.decoder.cache.get(), head);
    picture.decoder.cacheHead = static_cast<int16_t>(head);
    // The new position goes back first: tellReadsPastEnd is given only the reader record, not the
    // local pos.
    picture.in.pos = pos;
    tellReadsPastEnd(picture.in);
    return colour;
}

}  // namespace

PixelWord palettePixel(const PicImage& picture, uint8_t index, int bits) {
    if (picture.palette) {
        // Index 5 starts at byte 15. The index is not checked here, so it must be below the
        // palette's entry count.
        const uint8_t* entry = picture.palette.get() + 3 * index;
        return makePixel(entry[0], entry[1], entry[2], index);
    }
    // No palette: a grey ramp, so that the pixels still tell their indices apart.
    uint8_t grey = bits == 4 ? static_cast<uint8_t>(index * 17) : index;
    // At 4 bits, index 10 gives 170 and index 15 gives 255, so sixteen indices span the whole
    // range.
    return makePixel(grey, grey, grey, index);
}

bool initColourCache(PicImage& picture) {
    picture.decoder.cache = blockOrReport<ColourCacheSlot>(&picture.memory, kCacheSlots, 8, picture.events);
    if (!picture.decoder.cache) return false;
    for (int i = 0; i < kCacheSlots; ++i) {
        // A file may name a slot before any colour has gone into it; it then gets pixel word 0.
        picture.decoder.cache[i].colour = 0;
        picture.decoder.cache[i].next = static_cast<uint16_t>((i + 1) % kCacheSlots);
        // Adding kCacheSlots first keeps the sum from going negative: slot 0 gives 127 % 128 =
        // 127, where -1 % 128 would stay -1.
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
        // Empty braces keep the member defaults, 8 bits for each component.
        default: return {};
    }
}

// The depth picks a reader first, then the machine may replace it. An unsupported depth returns
// before the machine is looked at, with read left null.
ReaderChoice chooseReader(const PicImage& picture) {
    ReaderChoice choice;
    switch (picture.depth) {
        case 4: choice.read = readP4; break;
        case 8: choice.read = readP8; break;
        case 12: choice.read = readP12; break;
        case 15: choice.read = readP15; break;
        case 16: choice.read = readP16; break;
        case 24: choice.read = readP24; break;
        case 32: choice.depth32 = true; return choice;
        default: return choice;
    }
    switch (picture.machine) {
        case 0:
        case 2:
        case 15: break;
        case 1:
            // Tested before the depth, which is 8 for these pictures and has already chosen
            // readP8.
            if (codesTwoPixels(picture)) choice.read = readP8va;
            else if (picture.depth == 16) choice.read = readP16m1;
            break;
        case 3:
            if (picture.depth == 15 || picture.depth == 16) choice.read = readPmac;
            break;
        // The reader chosen by depth stays in place.
        default: choice.unknownMachine = true; break;
    }
    return choice;
}

bool tellReaderChoice(const PicImage& picture) {
    const ReaderChoice& choice = picture.reader;
    if (choice.read == nullptr) {
        report(picture.events, choice.depth32 ? Event::depth32 : Event::badDepth);
        return false;
    }
    if (choice.unknownMachine) report(picture.events, Event::unknownType);
    return true;
}

PixelWord readP4(PicImage& picture) { return readColourOf<CodingP4>(picture); }
PixelWord readP8(PicImage& picture) { return readColourOf<CodingP8>(picture); }
PixelWord readP12(PicImage& picture) { return readColourOf<CodingP12>(picture); }
PixelWord readP15(PicImage& picture) { return readColourOf<CodingP15>(picture); }
PixelWord readP16(PicImage& picture) { return readColourOf<CodingP16>(picture); }
PixelWord readP24(PicImage& picture) { return readColourOf<CodingP24>(picture); }
PixelWord readP16m1(PicImage& picture) { return readColourOf<CodingP16m1>(picture); }
PixelWord readP8va(PicImage& picture) { return readColourOf<CodingP8va>(picture); }

// Both widths share this reader, so the depth is tested at each call: a new colour takes 17 bits
// with its flag at depth 16, otherwise 16.
PixelWord readPmac(PicImage& picture) {
    return picture.depth == 16 ? readColourOf<CodingPmacWide>(picture) : readColourOf<CodingPmac>(picture);
}
