// A PIC encoder for the tests: it writes a picture description as a PIC file of any
// depth and machine type, on request with one of the damages that the reader must
// survive, and says which pixel words the decoder must give back for it.
//
// The file it writes, bytes first, then one continuous bit stream:
//
//   "PIC"  comment bytes  0x1A  0x00
//   type word (16)  depth (16)  width (16)  height (16)        big-endian
//   machine 15 only:  posX (16)  posY (16)  aspectX (8)  aspectY (8)
//                     paletteBits (8), only when the depth is 8 or less
//   palette, machines 0 and 15 with depth 8 or less, 2^depth entries:
//     machine 0:  | green 5 | red 5 | blue 5 | intensity 1 |
//     machine 15: | green paletteBits | red paletteBits | blue paletteBits |
//   picture data, most significant bit first, zero bits after the last field:
//     length 1, then per change point:
//       colour | chain flag (1) | [chain steps ... 0 0 0] | length
//
// A length n >= 1 is k one bits, a zero bit and k+1 bits holding n - (2^(k+1) - 1).
// A colour of a cached reader is 1 + a 7-bit slot number, or 0 + the colour code;
// 4- and 8-bit pictures write the bare palette index. A chain step goes one line
// down: 1 1 is +1, 1 0 is 0, 0 1 is -1, 0 0 1 1 is +2, 0 0 1 0 is -2.
//
// The encoder runs its own model of the decoder (code map, colour cache, the colour
// carried to the right) and only places chain marks on pixels whose source above has
// the same colour, so what it writes reconstructs the input exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel.h"

// One palette entry at the file's precision: 5-bit components and the intensity bit
// for machine 0, components of paletteBits bits for machine 15.
struct PicPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool intensity = false;  // machine 0 only
};

// A picture to write. Pixels are colour codes in reading order, exactly as the
// picture's colour reader takes them from the file: the palette index for depths 4
// and 8, the pair of indices of type word 0x0021 (pairCode), otherwise the colour
// fields joined in file order (colourCode builds them from components).
struct PicPicture {
    uint16_t typeWord = 0;              // bits 0-3 machine, bits 4-7 mode
    uint16_t depth = 24;                // bits per pixel as written in the header
    uint16_t width = 0;
    uint16_t height = 0;
    std::string comment;                // bytes up to the 0x1A terminator
    uint16_t posX = 0, posY = 0;        // machine 15: position words
    uint8_t aspectX = 1, aspectY = 1;   // machine 15: aspect bytes
    uint8_t paletteBits = 8;            // machine 15 with depth 8 or less
    std::vector<PicPaletteEntry> palette;  // missing entries are written as 0
    std::vector<uint32_t> pixels;       // width * height codes; missing ones are 0
};

// A kind of picture by machine and depth, as tests go through them: a name for the
// report, the type word, the depth and the palette field width.
struct PicKind {
    const char* name;
    uint16_t typeWord;
    uint16_t depth;
    uint8_t paletteBits;
};

// A picture of that kind and size, with no palette and no pixels yet.
PicPicture pictureOfKind(const PicKind& kind, uint16_t width, uint16_t height);

// Damages on request; the defaults write a sound file.
struct PicDamage {
    std::string id = "PIC";             // written in place of the ID
    uint8_t separator = 0x00;           // the byte after 0x1A
    uint32_t firstLength = 1;           // the length before the first colour (0 is written as 1)
    long cutAt = -1;                    // keep only the first cutAt bytes (-1: all)
    long dropLast = 0;                  // then drop this many bytes at the end
};

// The colour reader a picture's depth and type word select.
enum class PicReader { none, p4, p8, p12, p15, p16, p24, pmac, p16m1, p8va };

struct PicColourEvent {
    bool hit = false;                   // found in the cache (else a new colour)
    uint8_t slot = 0;                   // the slot used or filled
};

struct PicEncodeStats {
    int changePoints = 0;
    int chains = 0;                     // change points whose chain flag is 1
    int chainSteps = 0;
    int cacheHits = 0;
    int cacheMisses = 0;
    std::vector<PicColourEvent> colours;  // one per change point of a cached reader
};

struct PicEncoding {
    std::vector<uint8_t> bytes;         // the whole file, after the damage
    std::size_t dataBit = 0;            // bit offset of the picture data (its first length)
    PicEncodeStats stats;
};

// Collects bits most significant first; the last byte is padded with zero bits.
struct PicBitWriter {
    std::vector<uint8_t> bytes;
    int used = 0;                       // bits already used in the last byte, 0 to 7

    void put(uint32_t value, int count);  // the low count bits of value; zeros beyond 32
    std::size_t bitCount() const { return bytes.size() * 8 - (used == 0 ? 0 : 8 - used); }
};

// Writes a run length (at least 1) in the variable-length code.
void putPicLength(PicBitWriter& bits, uint64_t length);

// A picture of one colour in a few bytes however large it is, which takes long to
// convert: machine 0 at a depth whose reader has the colour cache (12, 15, 16 or
// 24), an empty comment, and one change point at the first pixel, whose colour code
// (depth bits) is new and whose run covers the whole picture.
std::vector<uint8_t> oneRunPicture(uint16_t depth, uint32_t code, uint16_t width, uint16_t height);

PicReader readerOf(const PicPicture& picture);
// Width in bits of one colour code of the picture's reader; 0 for none.
int codeBitsOf(const PicPicture& picture);

// Joins components given at the reader's precision into a colour code: 4 bits each
// for depth 12, 5 for depths 15 and 16 and for machine 3, 8 for depth 24; machine 1
// depth 16 takes green 6, red and blue 5. The intensity bit belongs to depth 16 of
// machines 0, 2, 15 and the unknown ones; for machine 3 depth 16 it is the leading
// bit that the decoder skips. Index pictures take the index itself as their code;
// colourCode gives 0 for them.
uint32_t colourCode(const PicPicture& picture, unsigned red, unsigned green, unsigned blue, bool intensity = false);
// The code of type word 0x0021: two palette indices, low byte the left pixel.
uint32_t pairCode(uint8_t left, uint8_t right);

// The palette as the decoder holds it in memory: 3 bytes per entry, red, green,
// blue; the fixed 256-colour palette for machine 1 mode 2; empty when the file
// carries none or cannot be read (paletteBits above 8).
std::vector<uint8_t> memoryPalette(const PicPicture& picture);
// The pixel word the colour reader makes of a code. Index pictures without a
// palette read as a fixed grey ramp (index * 17 at 4 bits, the index at 8 bits)
// with the index in byte 3.
PixelWord expectedPixel(const PicPicture& picture, uint32_t code);
// Every output line the decoder hands on, top first: one per line, two per line of
// type word 0x0021 (split into palette pixels). With a first length n other than 1
// the first n - 1 pixels are colour 0.
std::vector<std::vector<PixelWord>> expectedLines(const PicPicture& picture, const PicDamage& damage = {});

// Writes the file. Pictures whose depth has no reader (such as 7 or 32) get their
// header, palette and first length only.
PicEncoding encodePic(const PicPicture& picture, const PicDamage& damage = {});
// The file's bytes as a string, as the tests write and compare files.
std::string bytesOf(const PicEncoding& encoding);

// "/mfged5/" with the position as two fields of four digits, then the text.
std::string mfgedComment(int posX, int posY, const std::string& text);
// "/MM/" with the keys separated by "/", then "/:" and the text; without keys "/MM/:".
std::string mmComment(const std::vector<std::string>& keys, const std::string& text);
