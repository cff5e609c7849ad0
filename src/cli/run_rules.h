// How the run treats each of its pictures: the options it opens them with (the
// program's sink with its end-of-file rule, the trace, the input buffer's size) and
// the results after which the program does not go on.
#pragma once

#include "cli/pictures.h"
#include "cli/run_options.h"
#include "pic/pic_image.h"
#include "pic/pic_open.h"
#include "platform/dos_file.h"

PicOpenOptions openOptionsForRun(const RunOptions& options, bool headerOnly);

// Opens a picture's file for reading (where the run found it, or by its DOS name
// when it has no host path); nothing after the cannotOpen message with its name.
DosFilePtr openInputFile(const PictureFile& picture);

// Ends the program with status 1 after a result it does not survive, as the program
// it was made as did (palette components wider than 8 bits, no memory for the colour
// cache or the fixed palette, a depth without a colour reader, a read past the end
// beyond the allowance, a failed write); returns otherwise. With --keep-going such
// a picture fails alone: the run goes on, and the next picture is read with the
// end-of-file rule afresh.
void endRunAfter(PicResult result, const RunOptions& options);
