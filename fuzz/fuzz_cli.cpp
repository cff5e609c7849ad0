// Fuzz target: the wildcard matcher, the wildcard expansion, the name helpers and
// the option pass over arbitrary bytes, with names read as Shift-JIS or as UTF-8. The input is split at zero bytes: the first
// two parts are a pattern and a name, the rest are command-line arguments. The name
// (when it can be one) becomes a file of the scratch directory, which the pattern
// then expands over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "cli/command_line.h"
#include "cli/wildcard.h"
#include "fuzz_support.h"
#include "platform/dos_path.h"

namespace {

// A pattern that stays inside the scratch directory: no drive, no root, no way up.
bool localPattern(const std::string& pattern) {
    if (pattern.size() > 64 || pattern.find_first_of(":/") != std::string::npos) return false;
    return pattern.find("..") == std::string::npos && (pattern.empty() || pattern[0] != '\\');
}

bool usableFileName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

// Every match of the pattern in the scratch directory; an expansion ends, so a run
// of more matches than files is a fault.
void expandInScratch(const std::string& pattern) {
    std::string path = fuzzScratchDir() + "/" + pattern;
    std::string match;
    int found = 0;
    for (int result = expandFirst(match, path, 0); result == kExpandMatch; result = expandNext(match)) {
        if (++found > 2) std::abort();
    }
}

void exerciseNames(const std::string& name) {
    if (fileNamePart(name) > name.size()) std::abort();
    std::string replaced = name;
    replaceExtension(replaced, "TIF");
    std::string defaulted = name;
    addDefaultExtension(defaulted, "PIC");
    if (defaulted.size() < name.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzScratchDir();
    // The low bit of the first byte chooses how names are read: Shift-JIS as in the
    // C locale, or UTF-8 as in the others.
    setNameStyle(size > 0 && (data[0] & 1) != 0 ? NameStyle::utf8 : NameStyle::dos);
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    exerciseNames(parts[0]);
    if (parts.size() >= 2) {
        wildcardMatch(parts[0].c_str(), parts[1].c_str());
        exerciseNames(parts[1]);
        if (usableFileName(parts[1]) && localPattern(parts[0])) {
            clearScratchDir();
            writeScratchFile(parts[1].c_str(), data, 0);
            expandInScratch(parts[0]);
        }
    }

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
