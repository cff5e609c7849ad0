// Standard output and standard error without buffering, and the program's exits.
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/scratch_files.h"

namespace {

std::string* captureSink = nullptr;
void (*consoleTap)(int, const char*, std::size_t) = nullptr;
// The status line shown on standard error, and whether writes to standard output
// reach the same terminal (and so must take it away first).
std::string statusLine;
volatile bool statusShown = false;
bool standardOutputOnTerminal = false;
constexpr char kEraseLine[] = "\r\033[K";
void (*exitHook)(int) = nullptr;
void (*exitFlush)() = nullptr;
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

void drawStatusLine() {
    std::string line = "\r" + statusLine + "\033[K";
    statusShown = writeAll(2, line.data(), line.size());
}

void eraseStatusLine() {
    if (!statusShown) return;
    statusShown = false;
    if (!writeAll(2, kEraseLine, sizeof kEraseLine - 1)) {
        // nowhere left to tell
    }
}

}  // namespace

void sayBytes(const char* bytes, std::size_t count) {
    if (consoleTap != nullptr) {
        consoleTap(1, bytes, count);
        return;
    }
    if (captureSink != nullptr) {
        captureSink->append(bytes, count);
        return;
    }
    bool redraw = statusShown && standardOutputOnTerminal;
    if (redraw) eraseStatusLine();
    if (!writeAll(1, bytes, count)) outputLost = true;  // told at the end of the run, on standard error
    if (redraw) drawStatusLine();
}

void sayErrorBytes(const char* bytes, std::size_t count) {
    if (consoleTap != nullptr) {
        consoleTap(2, bytes, count);
        return;
    }
    bool redraw = statusShown;
    eraseStatusLine();
    if (!writeAll(2, bytes, count)) {
        // nowhere left to tell
    }
    if (redraw) drawStatusLine();
}

void setConsoleTap(void (*tap)(int, const char*, std::size_t)) {
    consoleTap = tap;
    // A tapped process draws no status line of its own.
    statusShown = false;
    statusLine.clear();
}

void setStatusLine(const std::string& text) {
    standardOutputOnTerminal = ::isatty(1) == 1;
    statusLine = text;
    drawStatusLine();
}

void clearStatusLine() {
    eraseStatusLine();
    statusLine.clear();
}

void forgetStatusLine() {
    statusShown = false;
    statusLine.clear();
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

int terminalColumns() {
    struct winsize size {};
    if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void setConsoleCapture(std::string* sink) { captureSink = sink; }

void setExitHook(void (*hook)(int)) { exitHook = hook; }

void setExitFlush(void (*flush)()) { exitFlush = flush; }

void setExitCleanup(void (*cleanup)()) { exitCleanup = cleanup; }

void runExitCleanup() {
    // Only write(2) here: it may run in a signal handler.
    if (statusShown) {
        statusShown = false;
        if (::write(2, kEraseLine, sizeof kEraseLine - 1) < 0) {
            // nowhere left to tell
        }
    }
    void (*cleanup)() = exitCleanup;
    if (cleanup != nullptr) cleanup();
}

void setOutputLostMessage(const char* message) { outputLostMessage = message; }

bool standardOutputLost() { return outputLost; }

void exitProgram(int status) {
    if (exitFlush != nullptr) exitFlush();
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
