// The conversion driver: one PIC file into one output of the chosen format.
#pragma once

#include "cli/run_options.h"

// 0 when the picture was run through the writer and its output is in place, 1 when
// the picture or the writer did not open, no line of it could be decoded, or the
// output could not be put in place. A failure the program does not survive (a
// second read past the end of a file, a failed write, a depth without a colour
// reader, ESC in the display's key loop) ends it with status 1.
int convertPicture(const char* inputName, const char* outputName, const RunOptions& options);
