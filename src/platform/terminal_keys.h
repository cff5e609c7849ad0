// The keyboard of the emulated PC-9801: keys read from standard input. A terminal is
// put in raw mode (no echo, no line buffering, CR kept as CR) for the read only.
#pragma once

// One byte from standard input, or -1 at its end. While it waits, the exit cleanup
// puts the input mode back (restoreTerminalInput), so ESC, the end of input and
// Ctrl-C all leave the terminal as it was found.
int readTerminalKey();

// Puts back the input mode a read changed; safe in a signal handler.
void restoreTerminalInput();
