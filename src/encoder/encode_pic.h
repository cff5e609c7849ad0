// Writing a PIC file: the header for the machine (type word 0x0000 for the X68000,
// machine type 15 with its position, aspect and palette width for the generic
// machine), the comment with a "/MM/" header where the metadata needs one, the
// palette, and the picture data (picture_data.h). The layout is the one the decoder
// reads (pic/pic_open.h); pic_open.cpp's parseMmHeader reads the keys back.
//
// The metadata goes where each machine keeps it:
//
//   x68k      "/MM/AUauthor/XYxxxxyyyy/XSN|XSS/XFL/MY/:comment", each key only when
//             it says something: the position when it is not 0,0, the aspect keys
//             when the aspect is not the depth's own (1:1 at 4 bits, 13:9 above)
//   generic   position and aspect in the header; "/MM/AUauthor/:comment" for an
//             author
//
// A comment that itself begins with "/MM/" or "/mfged5/" gets an empty "/MM/" header
// in front, so that it is not read as one.
//
// Memory: the codes of the picture (the caller's, 4 bytes a pixel), one byte a pixel
// for the chain marks and the file being made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/picture_data.h"

enum class PicMachine : uint8_t { x68k, generic };

struct PicPaletteColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// A picture at the depth it is written at.
struct EncoderPicture {
    PicMachine machine = PicMachine::x68k;
    int depth = 15;                        // 4, 8, 12, 15, 16 or 24
    int width = 0;
    int height = 0;
    int paletteBits = 8;                   // generic machine at 8 bits or less: the field width
    std::vector<PicPaletteColour> palette; // 4 and 8 bits: up to 2^depth colours, each one the
                                           // machine's palette holds exactly; the rest are black
    std::vector<uint32_t> codes;           // width * height, reading order: the palette index, or
                                           // the colour fields in file order (colour_fit.h)
};

struct PicMetadata {
    bool hasAspect = false;   // else the machine's own for the depth
    int aspectX = 1;          // pixel width : pixel height
    int aspectY = 1;
    int posX = 0;
    int posY = 0;
    std::string comment;      // Shift-JIS, the comment proper
    std::string author;       // Shift-JIS
};

// Why a picture or its metadata cannot be written.
enum class EncodeProblem : uint8_t {
    none,
    depthNotOnMachine,   // the X68000 holds 4, 8, 15 and 16 bits; the generic machine all six
    badSize,             // width or height 0, or above 16383
    aspectNotOnMachine,  // the X68000 keys tell 13:9, 32:25, 1:1 and those with doubled height
    aspectTooLarge,      // the generic header holds 1 to 255 each (after reducing)
    positionTooLarge,    // x68k: 0 to 9999 each (four digits); generic: 0 to 32767
    authorTooLong,       // the decoder keeps 18 bytes
    authorBadCharacter,  // '/', 0x1A or a zero byte, which would end the key
    commentTooLong,      // the decoder keeps 4094 bytes, keys included
    commentBadCharacter, // 0x1A or a zero byte
};

// Whether the machine has pictures of that depth.
bool machineHoldsDepth(PicMachine machine, int depth);

// The aspect the decoder gives a picture of that machine and depth without keys.
void defaultAspect(PicMachine machine, int depth, int& aspectX, int& aspectY);

// The bytes between "PIC" and 0x1A for the metadata, or the problem.
EncodeProblem composeComment(PicMachine machine, int depth, const PicMetadata& metadata, std::string& comment);

// The whole file; `none` and the bytes, or the problem and nothing.
EncodeProblem encodePic(const EncoderPicture& picture, const PicMetadata& metadata, std::vector<uint8_t>& file,
                        PictureDataStats* stats = nullptr);
