// The interrupt signal (Ctrl-C): a handler that prints its message and ends the run.
#pragma once

// Installs a handler for SIGINT (and SIGQUIT, the Ctrl-Break of a terminal, and SIGTERM) that runs the exit cleanup,
// writes the given text to standard output and ends the process with status 1.
void installInterruptHandler(const char* message);

// Keeps the interrupt signals waiting while a few steps that must not be cut in two
// run (the renames that put an output file in place); releaseInterrupts delivers
// what came meanwhile. Not nested.
void holdInterrupts();
void releaseInterrupts();
