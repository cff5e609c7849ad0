// The stop-signal handlers only use async-signal-safe calls: unlink(2) through the
// scratch registry, write(2), raise(3) and _exit(2).
#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/console.h"
#include "platform/scratch_files.h"

namespace {

const char* interruptMessage = "";
int interruptFd = 1;
volatile sig_atomic_t interruptStatus = 1;
int statusOnceCommitted = 0;
sigset_t maskBeforeHold;

// The stop signals: the interrupts, which print the message, then the hang-ups,
// which end the run silently by the signal itself. A hold takes what came
// meanwhile in this order, so that a pending interrupt wins over a hang-up.
struct StopSignal {
    int number;
    bool hangUp;
};
constexpr StopSignal kStopSignals[] = {
    {SIGINT, false}, {SIGTERM, false}, {SIGQUIT, false}, {SIGHUP, true}, {SIGPIPE, true},
};

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const StopSignal& stop : kStopSignals) sigaddset(&set, stop.number);
    return set;
}

bool isHangUp(int signal) {
    for (const StopSignal& stop : kStopSignals)
        if (stop.number == signal) return stop.hangUp;
    return false;
}

// Ends the program for a stop signal: the scratch files go, the terminal is put
// back, then the message and the status, or death by the signal itself.
[[noreturn]] void endBySignal(int signal, int status) {
    removeScratchFilesInSignal();
    runExitCleanup();
    if (isHangUp(signal)) {
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        _exit(128 + signal);
    }
    const char* text = interruptMessage;
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(interruptFd, text, left);
        if (n <= 0) break;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
    _exit(status);
}

extern "C" void onStopSignal(int signal) { endBySignal(signal, interruptStatus); }

}  // namespace

void setInterruptStatus(int status) { interruptStatus = status; }

void setStatusOnceCommitted(int status) { statusOnceCommitted = status; }

void outputCommitted() { interruptStatus = statusOnceCommitted; }

void installInterruptHandler(const char* message, int fd) {
    interruptMessage = message;
    interruptFd = fd;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // One stop at a time: the handler is not entered again by a second signal.
    action.sa_mask = stopSignals();
    for (const StopSignal& stop : kStopSignals) sigaction(stop.number, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

StopSignalHold::StopSignalHold() {
    sigset_t set = stopSignals();
    sigprocmask(SIG_BLOCK, &set, &maskBeforeHold);
}

StopSignalHold::~StopSignalHold() {
    sigset_t pending;
    sigpending(&pending);
    for (const StopSignal& stop : kStopSignals)
        if (sigismember(&pending, stop.number) == 1) endBySignal(stop.number, interruptStatus);
    sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}
