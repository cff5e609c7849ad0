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

// Ends the program with the given status, after removing the scratch files still
// registered. When a write to standard output failed during the run, the status is
// 1 and the message set by setOutputLostMessage goes to standard error. A test or fuzz harness may install a hook
// that takes over (it must not return to the caller of exitProgram; if it returns,
// the process ends as usual).
[[noreturn]] void exitProgram(int status);
void setExitHook(void (*hook)(int status));
void setOutputLostMessage(const char* message);
bool standardOutputLost();

// A function run before the program ends, by exitProgram or by the interrupt signal,
// to put back what the program changed outside itself (the terminal's mode). It must
// be safe to run from a signal handler.
void setExitCleanup(void (*cleanup)());
void runExitCleanup();
