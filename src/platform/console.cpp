// Standard output without buffering, and the program's exits.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string* captureSink = nullptr;
void (*exitHook)(int) = nullptr;
void (*volatile exitCleanup)() = nullptr;

void writeAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(1, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // standard output is gone: nothing sensible is left to do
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

void exitProgram(int status) {
    runExitCleanup();
    if (exitHook != nullptr) exitHook(status);
    std::exit(status);
}
