// A sink that keeps outputs in memory in place of files, for the tests and the
// fuzzing that write into memory and make a write fail at any byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/output_files.h"

// Outputs kept in memory: each output's bytes by name as they are written, and the
// outputs committed. At most `room` bytes are taken in all: the write that would
// pass it is refused, as a full disk refuses it, and so is every write after it. A
// gap that a write at an offset leaves is zeros, as in a file.
struct MemoryOutput {
    std::map<std::string, std::string> written;    // every output begun, committed or not
    std::map<std::string, std::string> committed;  // the outputs put in place, as they are there
    uint64_t room = UINT64_MAX;
    uint64_t taken = 0;  // the bytes taken so far
    bool full = false;   // a write has been refused
};
OutputSink memoryOutputSink(MemoryOutput& output);
