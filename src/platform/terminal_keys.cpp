// Keys from standard input, a terminal in raw mode for each read.
#include "platform/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/console.h"

namespace {

// What restoreTerminalInput may have to put back; written before the change is made,
// so a signal in between finds it.
termios savedInputMode{};
volatile std::sig_atomic_t inputIsRaw = 0;

}  // namespace

int readTerminalKey() {
    termios original{};
    bool raw = ::isatty(0) && ::tcgetattr(0, &original) == 0;
    if (raw) {
        setExitCleanup(restoreTerminalInput);
        savedInputMode = original;
        inputIsRaw = 1;
        termios mode = original;
        // ISIG stays on, so Ctrl-C still interrupts the wait.
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
        mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        ::tcsetattr(0, TCSANOW, &mode);
    }
    unsigned char c = 0;
    ssize_t n;
    do {
        n = ::read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (raw) {
        ::tcsetattr(0, TCSANOW, &original);
        inputIsRaw = 0;
    }
    return n == 1 ? c : -1;
}

void restoreTerminalInput() {
    if (inputIsRaw) {
        ::tcsetattr(0, TCSANOW, &savedInputMode);
        inputIsRaw = 0;
    }
}
