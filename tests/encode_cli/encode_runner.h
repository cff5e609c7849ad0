// Running the built tovix-encode in a directory, with its exit status and what it
// wrote to standard output and standard error; in the C locale unless the settings
// name another.
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"

using EncodeRun = ProgramResult;

EncodeRun runEncodeBinary(const std::vector<std::string>& args, const std::string& directory,
                          RunSettings settings = {});
