// Standard output and standard error without buffering, and the program's exits.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/scratch_files.h"

namespace {

std::string* captureSink = nullptr;
void (*exitHook)(int) = nullptr;
void (*volatile exitCleanup)() = nullptr;
// A write to standard output failed (a full device, a closed descriptor): the words
// were lost, so the run cannot end with success.
bool outputLost = false;
const char* outputLostMessage = "";

// Writes everything, going on after an interrupted call; false when a write fails
// (or writes nothing).
bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void sayBytes(const char* bytes, std::size_t count) {
    if (captureSink != nullptr) captureSink->append(bytes, count);
    else if (!writeAll(1, bytes, count)) outputLost = true;  // told at the end of the run, on standard error
}

void sayErrorBytes(const char* bytes, std::size_t count) {
    if (!writeAll(2, bytes, count)) {
        // nowhere left to tell
    }
}

void setConsoleCapture(std::string* sink) { captureSink = sink; }

void setExitHook(void (*hook)(int)) { exitHook = hook; }

void setExitCleanup(void (*cleanup)()) { exitCleanup = cleanup; }

void runExitCleanup() {
    void (*cleanup)() = exitCleanup;
    if (cleanup != nullptr) cleanup();
}

void setOutputLostMessage(const char* message) { outputLostMessage = message; }

bool standardOutputLost() { return outputLost; }

void exitProgram(int status) {
    runExitCleanup();
    removeScratchFiles();
    if (outputLost && captureSink == nullptr) {
        // As GNU tools check their standard output when they end: the message on
        // standard error, the only place left to tell, and a failed run.
        if (::write(2, outputLostMessage, std::strlen(outputLostMessage)) < 0) {
            // nowhere left to tell
        }
        status = 1;
    }
    if (exitHook != nullptr) exitHook(status);
    std::exit(status);
}
