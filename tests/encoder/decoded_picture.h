// What the real decoder (src/pic) makes of a PIC file held in memory: the header
// values, the comment and author, and every line, for the encoder's round trips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel.h"
#include "encoder/colour_fit.h"
#include "pic/pic_image.h"

struct DecodedPicture {
    PicResult result = PicResult::cannotOpen;  // of the open, then of the decoding
    int typeWord = 0;
    int depth = 0;
    int width = 0;
    int height = 0;
    int aspectX = 0, aspectY = 0;
    int posX = 0, posY = 0;
    std::string comment;        // the whole comment, keys included
    std::string shownComment;   // the comment proper
    std::string author;
    std::vector<PicPaletteColour> palette;  // 2^depth entries for a palette picture
    std::vector<PixelWord> pixels;  // width * height in reading order
    int events = 0;                 // events the decoder told (a sound file has none)
};

DecodedPicture decodePicBytes(const std::vector<uint8_t>& bytes);
DecodedPicture decodePicFile(const std::string& path);

// The decoded pixels as the encoder's input: red, green, blue a pixel, and the
// palette indices of a 4- or 8-bit picture with its palette.
struct SourceBuffers {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> indices;
    ColourSource source;
};
SourceBuffers sourceOf(const DecodedPicture& picture, bool withPalette);

// A fitting of the machine and depth, exact or by default, with nothing else asked.
inline FitRequest requestFor(PicMachine machine, int depth, bool exact = false) {
    FitRequest request;
    request.machine = machine;
    request.depth = depth;
    request.exact = exact;
    return request;
}
