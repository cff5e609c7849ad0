// The PC-9801 display (-98): pictures drawn into the graphics memory over two banks,
// with a key loop between pictures (-k).
#pragma once

#include <cstdint>

#include "pic/pixel.h"
#include "writers/format_writer.h"

// -k: wait for keys after each picture. Set once from the command line.
extern int waitKeyPerPicture;

// The display's row of writer operations.
extern const FormatWriter displayFormat;
