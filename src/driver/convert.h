// The conversion driver: one PIC file into one output of the chosen format.
#pragma once

#include <cstdint>

#include "driver/run_options.h"
#include "writers/format_writer.h"

// 0 when the picture was run through the writer and its output is in place, 1 when
// the picture or the writer did not open, no line of it could be decoded, or the
// output could not be put in place.
int convertPicture(const char* inputName, const char* outputName, const RunOptions& options);

// The writer operations of an OutputFormat (1 to 8), or nullptr for any other value.
const FormatWriter* writerFor(int16_t outputFormat);
