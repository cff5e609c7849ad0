// The program's entry: the option pass, the file pass over the picture arguments
// with their wildcard expansion, and the exit status.
#pragma once

#include <string>

#include "cli/run_options.h"

// Where each match goes: the conversion or the header report. The program uses
// convertPicture and showHeader; tests put in doubles.
struct PictureHandlers {
    int (*convert)(const char* inputName, const char* outputName, const RunOptions& options);
    int (*showHeader)(const char* fileName, const RunOptions& options);
};

// The option pass: every option and format selector of the command line into
// options. A command-line error prints its message and ends the program (status 1);
// '-', '-?' print the usage text and end it with status 0.
void gatherOptions(int argc, char** argv, RunOptions& options);

// The whole run; gives the exit status (the result of the last picture handled).
int runTovix(int argc, char** argv, const PictureHandlers& handlers);

[[noreturn]] void printUsage();
