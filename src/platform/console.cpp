// Standard output without buffering, and the program's exits.
#include "platform/console.h"

#include <unistd.h>

#include <cstring>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/scratch_files.h"

namespace {

std::string* captureSink = nullptr;
void (*exitHook)(int) = nullptr;
void (*volatile exitCleanup)() = nullptr;
// A write to standard output failed (a full device, a closed descriptor): the words
// were lost, so the run cannot end with success.
bool outputLost = false;
const char* outputLostMessage = "";

void writeAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(1, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            outputLost = true;  // told at the end of the run, on standard error
            return;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void sayBytes(const char* bytes, std::size_t count) {
    if (captureSink != nullptr) captureSink->append(bytes, count);
    else writeAll(bytes, count);
}

void say(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return;
    if (static_cast<std::size_t>(length) < sizeof small) {
        sayBytes(small, static_cast<std::size_t>(length));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    sayBytes(large.data(), static_cast<std::size_t>(length));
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
