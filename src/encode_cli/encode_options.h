// The command line of tovix-encode: GNU-style options gathered whole, before any
// file is touched, into one record.
#pragma once

#include <string>
#include <vector>

#include "encoder/encode_pic.h"

struct EncodeOptions {
    PicMachine machine = PicMachine::x68k;
    int depth = 0;                 // 0: the default for each picture
    bool exact = false;            // --exact: refuse what the depth cannot hold as it is
    bool dither = false;           // --dither: error diffusion where the quantiser chooses
    int colours = 0;               // --colours: at most so many in the palette; 0: as it holds
    PicPaletteColour background;   // --background: under partly transparent pixels
    bool force = false;            // --force: an existing output is replaced, kept as NAME.bak
    bool aspectGiven = false;      // --aspect overrides the input's
    int aspectX = 1, aspectY = 1;
    bool positionGiven = false;    // --position overrides the input's
    int posX = 0, posY = 0;
    bool commentGiven = false;     // --comment overrides the input's (UTF-8)
    std::string comment;
    bool authorGiven = false;      // --author overrides the input's (UTF-8)
    std::string author;
    std::string output;            // --output, or empty
    std::vector<std::string> inputs;
};

enum class ParseOutcome { run, help, version, wrong };

// Reads the arguments; `wrong` after its message.
ParseOutcome parseEncodeOptions(int argc, char** argv, EncodeOptions& options);
