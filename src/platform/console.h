// Standard output, standard error and the end of the program. Every text the
// program prints goes through sayBytes() or sayErrorBytes(), which write it at once
// (nothing is held in a buffer that an interrupt or an early exit could lose).
#pragma once

#include <cstddef>
#include <string>

// Writes bytes to standard output as they are; a failed write is counted as lost
// output (see exitProgram).
void sayBytes(const char* bytes, std::size_t count);
// Writes bytes to standard error as they are. A failed write there is not counted:
// standard error is where lost output is told.
void sayErrorBytes(const char* bytes, std::size_t count);

// Tests collect the output in a string instead of writing it; nullptr restores
// standard output.
void setConsoleCapture(std::string* sink);

// A process that runs a picture for another (a job of --jobs) hands both streams'
// bytes to the tap instead, in the order they come (stream 1 or 2); nullptr
// restores the streams.
void setConsoleTap(void (*tap)(int stream, const char* bytes, std::size_t count));

// A status line on standard error (a terminal), such as the progress of a batch:
// drawn in place ("\r", the text, the rest of the line cleared), taken away before
// anything else is written to the terminal and drawn again after it, and cleared
// by clearStatusLine and at every end of the program. The text is as it is shown,
// at most a line of the terminal.
void setStatusLine(const std::string& text);
void clearStatusLine();
// A process forked from the one that shows the status line forgets it without
// writing anything: the line is its parent's.
void forgetStatusLine();
// Whether a file descriptor is a terminal, and the width of the terminal on
// standard error (80 when it does not say).
bool isTerminal(int fd);
int terminalColumns();

// Ends the program with the given status, after removing the scratch files still
// registered. When a write to standard output failed during the run, the status is
// 1 and the message set by setOutputLostMessage goes to standard error. A test or fuzz harness may install a hook
// that takes over (it must not return to the caller of exitProgram; if it returns,
// the process ends as usual).
[[noreturn]] void exitProgram(int status);
void setExitHook(void (*hook)(int status));
// Run first by exitProgram: writes out what the program holds back (an open report
// block) before the end.
void setExitFlush(void (*flush)());
void setOutputLostMessage(const char* message);
bool standardOutputLost();

// A function run before the program ends, by exitProgram or by the interrupt signal,
// to put back what the program changed outside itself (the terminal's mode). It must
// be safe to run from a signal handler.
void setExitCleanup(void (*cleanup)());
void runExitCleanup();
