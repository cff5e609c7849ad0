// Running the built tovix-encode in a directory, with its exit status and what it
// wrote to standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct EncodeRun {
    int status = -1;       // exit status, or 128 + signal
    std::string output;
    std::string errors;
};

EncodeRun runEncodeBinary(const std::vector<std::string>& args, const std::string& directory);
