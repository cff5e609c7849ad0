// The conversion driver: one PIC file into one output of the chosen format.
#pragma once

#include "cli/run_options.h"
#include "pic/pic_image.h"
#include "pic/pic_open.h"

// 0 when the picture was run through the writer and its output is in place, 1 when
// the picture or the writer did not open, no line of it could be decoded, or the
// output could not be put in place. A failure the program does not survive (a
// second read past the end of a file, a failed write, a depth without a colour
// reader, ESC in the display's key loop) ends it with status 1.
int convertPicture(const char* inputName, const char* outputName, const RunOptions& options);

// The options a picture of the run is opened with: the program's sink and its
// end-of-file rule, the trace, and the input buffer's size.
PicOpenOptions openOptionsForRun(const RunOptions& options, bool headerOnly);

// Ends the program with status 1 after a result it does not survive; returns
// otherwise.
void endRunAfter(PicResult result);
