// The handler only uses async-signal-safe calls: write(2) and _exit(2). Output files
// being written under a temporary name stay there; their targets are not touched.
#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/console.h"

namespace {

const char* interruptMessage = "";
sigset_t maskBeforeHold;

sigset_t interruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGQUIT);
    return set;
}

extern "C" void onInterruptSignal(int) {
    runExitCleanup();
    const char* text = interruptMessage;
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(1, text, left);
        if (n <= 0) break;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
    _exit(1);
}

}  // namespace

void installInterruptHandler(const char* message) {
    interruptMessage = message;
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
}

void holdInterrupts() {
    sigset_t set = interruptSignals();
    sigprocmask(SIG_BLOCK, &set, &maskBeforeHold);
}

void releaseInterrupts() { sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr); }
