// The program's entry: the option pass, the file pass over the picture arguments
// with their wildcard expansion, and the exit status.
#pragma once

#include <string>

#include "base/locale.h"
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

// The whole run in the locale given (the program passes the environment's; the
// default is the C locale); gives the exit status: the result of the last picture
// handled, or with --keep-going 1 when any picture failed.
int runTovix(int argc, char** argv, const PictureHandlers& handlers, const Locale& locale = Locale{});

// The usage text (-?, -, no arguments) and the help (--help, -h), then status 0.
[[noreturn]] void printUsage();
[[noreturn]] void printHelp();
