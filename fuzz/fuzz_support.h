// What the command-line harness needs: the program's own ends (exitProgram) become
// an exception the harness catches, output is collected instead of printed, and
// input bytes become a file in a scratch directory of this process. The other
// harnesses work in memory and need none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgramEnded {
    int status;
};

// Installs the exit hook and the console capture once per process; gives the
// scratch directory.
const std::string& fuzzScratchDir();

// Writes the bytes to a file of the scratch directory and gives its path.
std::string writeScratchFile(const char* name, const uint8_t* data, std::size_t size);

// Removes every file of the scratch directory.
void clearScratchDir();
