// From the colours of an input picture to the codes of a PIC picture: the depth
// (chosen when none is asked for), the palette of a 4- or 8-bit picture, and a code
// for each pixel in the file's form. Reducing colours is not its job: a picture the
// depth cannot hold exactly is refused, saying why, unless quantising is asked for,
// which drops the low bits of each component the depth lacks.
//
//   depth 4, 8    a palette. An input palette keeps its order (its indices, when they
//                 fit; else the colours it uses, in its order); other pictures get
//                 their colours in the order they first appear. The X68000 palette
//                 holds 5 bits a component and an intensity bit that adds 4 to all
//                 three; the generic one is as wide as its colours need, up to 8.
//   depth 12      4 bits a component, each value times 17
//   depth 15      5 bits, times 8
//   depth 16      5 bits and the intensity bit, as the X68000 palette
//   depth 24      8 bits
//
// Default depth: 4 for at most 16 colours, 8 for at most 256, else 15 on the X68000
// and 24 on the generic machine.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/encode_pic.h"

// The input's colours: 3 bytes a pixel (red, green, blue) in reading order, and for
// an input with a palette the index of each pixel as well.
struct ColourSource {
    int width = 0;
    int height = 0;
    const uint8_t* rgb = nullptr;
    const uint8_t* indices = nullptr;          // nullptr when the input has no palette
    std::vector<PicPaletteColour> palette;     // the input's palette, with indices only
};

struct FitRequest {
    PicMachine machine = PicMachine::x68k;
    int depth = 0;            // 0: the default for the picture's colours
    bool quantise = false;
};

enum class FitProblem : uint8_t {
    none,
    depthNotOnMachine,   // the machine has no pictures of the depth asked for
    tooManyColours,      // colours: how many there are (at least), limit: the palette's size
    finerThanDepth,      // x, y, colour: the first pixel the depth cannot hold exactly
};

struct FitResult {
    FitProblem problem = FitProblem::none;
    int depth = 0;            // the depth chosen or asked for
    long colours = 0;
    long limit = 0;
    int x = 0;
    int y = 0;
    PicPaletteColour colour;
};

// Fills the picture's machine, depth, size, palette and codes; on a problem the
// picture is left incomplete.
FitResult fitColours(const ColourSource& source, const FitRequest& request, EncoderPicture& picture);
