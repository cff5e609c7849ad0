// One picture of tovix-encode: read the input, take its metadata (overridden by the
// options) into Shift-JIS, fit its colours to the depth, encode, and write the PIC
// file through a temporary file that takes the output's name only when complete.
#pragma once

#include <string>

#include "encode_cli/encode_options.h"

// The output's name for an input: the name with the extension "pic" in the case of
// the input's extension (or, without one, of its name), as base/name_case.h has it,
// so that X.PNG gives X.PIC and x.png x.pic.
std::string outputNameFor(const std::string& input);

// 0 when the picture was written, 1 after the message saying why not.
int encodeFile(const std::string& input, const std::string& output, const EncodeOptions& options);
