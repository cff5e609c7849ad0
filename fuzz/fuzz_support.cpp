/*
 * The first call of any function here makes the scratch directory and sets the hooks; writing and
 * clearing files both go through that same setup, so neither needs a call before it.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace {

std::string output;

// Throwing unwinds to the harness, so control never goes back to the code that asked to end.
[[noreturn]] void endRun(int status) { throw ProgramEnded{status}; }

}  // namespace

const std::string& fuzzScratchDir() {
    static std::string dir = [] {
        char templ[] = "/tmp/tovix-fuzz-XXXXXX";
        const char* made = ::mkdtemp(templ);
        if (made == nullptr) std::abort();
        setExitHook(endRun);
        setConsoleCapture(&output);
        // mkdtemp fills in the local array and returns a pointer to it, hence the copy.
        return std::string(made);
    }();
    // Runs on every call, not just the first, so text does not pile up from input to input.
    output.clear();
    return dir;
}

std::string writeScratchFile(const char* name, const uint8_t* data, std::size_t size) {
    std::string path = fuzzScratchDir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    // With size 0 nothing is written and an empty file remains.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

void clearScratchDir() {
    const std::string& dir = fuzzScratchDir();
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return;
    while (dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(listing);
}
