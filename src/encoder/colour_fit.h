// From the colours of an input picture to the codes of a PIC picture: the depth
// (chosen when none is asked for), the palette of a 4- or 8-bit picture, and a code
// for each pixel in the file's form.
//
// By default the picture becomes the one the machine can show: a colour the depth
// does not hold becomes the nearest one it does (colour_levels.h), and a picture of
// more colours than its palette holds gets a palette of its own (quantiser.h). The
// result says what was changed, for the notes. With `exact` nothing is changed: a
// picture the depth cannot hold as it is gets refused, saying why.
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
// Transparency. A fully transparent pixel becomes index 0, the X68000's transparent
// colour, and no opaque pixel takes index 0; a palette's transparent entry becomes
// entry 0 (all of them do, with the first one's colour, when it has several), the
// other entries following it in their order. At 12 to 24 bits transparent pixels become colour 0, and in a picture that
// has any, an opaque pixel whose colour would be 0 takes the nearest other colour (at
// 16 bits black with the intensity bit). A partly transparent pixel is laid over the
// background colour and is then opaque.
//
// Default depth, the first that applies:
//   - with `colours`: 4 when that many colours (or the picture's, when fewer) and
//     the transparent index fit 16 entries, else 8
//   - the depth the input states, where the machine has it: the bits of its palette
//     indices (1, 2 and 4 give 4, 8 gives 8), or its significant bits (5,5,5 gives
//     15, or 16 when every colour is one of 16 bits and some have the intensity bit;
//     6,6,6 and 5,6,5 give 16; 4,4,4 gives 12; 8,8,8 gives 24)
//   - a picture with transparent pixels: 4 for at most 15 opaque colours, else 8
//   - 4 for at most 16 colours, 8 for at most 256, else 15 on the X68000 and 24 on
//     the generic machine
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
    const uint8_t* alpha = nullptr;            // one a pixel, 0 transparent to 255 opaque; nullptr: opaque
    const uint8_t* indices = nullptr;          // nullptr when the input has no palette
    std::vector<PicPaletteColour> palette;     // the input's palette, with indices only
    std::vector<uint8_t> paletteAlpha;         // its entries' alpha, the same way; empty: opaque
    int indexBits = 0;                         // the bits of an index the input states, or 0
    int significantBits[3] = {0, 0, 0};        // red, green, blue bits the input states, or 0
    bool finerThan8Bits = false;               // the input's components had more than 8 bits
};

struct FitRequest {
    PicMachine machine = PicMachine::x68k;
    int depth = 0;            // 0: the default for the picture
    bool exact = false;       // refuse what the depth cannot hold rather than change it
    bool dither = false;      // error diffusion where the quantiser chooses the palette
    int colours = 0;          // at most so many opaque colours (4 and 8 bits); 0: as the depth holds
    PicPaletteColour background;  // what partly transparent pixels are laid over
};

enum class FitProblem : uint8_t {
    none,
    depthNotOnMachine,   // the machine has no pictures of the depth asked for
    tooManyColours,      // colours: how many there are (at least), limit: the palette's size
    finerThanDepth,      // x, y, colour: the first pixel the depth cannot hold exactly
    finerThan8Bits,      // components of more than 8 bits
    partlyTransparent,   // x, y: the first pixel neither opaque nor transparent
    transparentColour,   // x, y, colour: the first opaque pixel that would be colour 0
};

// What was changed to make the picture: for the notes of the default fitting.
struct FitChanges {
    bool rounded = false;       // colours became the nearest the depth holds
    long quantisedFrom = 0;     // the quantiser chose the palette for so many colours
    int quantisedTo = 0;        // the palette's colours then
    long composited = 0;        // partly transparent pixels laid over the background
    long movedOffZero = 0;      // opaque pixels that would have been the transparent colour 0
};

struct FitResult {
    FitProblem problem = FitProblem::none;
    int depth = 0;            // the depth chosen or asked for
    long colours = 0;
    long limit = 0;
    int x = 0;
    int y = 0;
    PicPaletteColour colour;
    FitChanges changes;
};

// Fills the picture's machine, depth, size, palette and codes; on a problem the
// picture is left incomplete.
FitResult fitColours(const ColourSource& source, const FitRequest& request, EncoderPicture& picture);
