// Fuzz target: the wildcard matcher and the option pass over arbitrary bytes. The
// input is split at zero bytes: the first two parts are a pattern and a name, the
// rest are command-line arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/wildcard.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzScratchDir();
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    if (parts.size() >= 2) wildcardMatch(parts[0].c_str(), parts[1].c_str());

    std::vector<char*> argv;
    std::string program = "tovix";
    argv.push_back(program.data());
    for (std::size_t i = 2; i < parts.size(); ++i) argv.push_back(parts[i].data());
    argv.push_back(nullptr);
    RunOptions options;
    try {
        gatherOptions(static_cast<int>(argv.size() - 1), argv.data(), options);
    } catch (const ProgramEnded&) {
        // Usage text and command-line errors end the run.
    }
    return 0;
}
