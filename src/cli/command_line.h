// The program's entry: the option pass, the file pass over the picture arguments
// with their wildcard expansion, and the exit status.
#pragma once

#include <string>

#include "base/locale.h"
#include "cli/batch.h"
#include "cli/run_options.h"

// The option pass: every option and format selector of the command line into
// options. A command-line error prints its message and ends the program (status 1);
// '-', '-?' print the usage text and end it with status 0. Options that cannot go
// together (-o with a folder's name or with --output-dir, --jobs with the screen)
// are command-line errors too.
void gatherOptions(int argc, char** argv, RunOptions& options);

// The whole run in the locale given (the program passes the environment's; the
// default is the C locale); gives the exit status: 0 when every picture named was
// converted (or shown), 1 when a name or pattern named no picture or a picture
// failed. With -o the run ends after the first picture; a name before it that named
// none still makes the status 1. --jobs runs the pictures side by side
// (cli/jobs.h), with what the run prints and writes exactly as one at a time.
int runTovix(int argc, char** argv, const PictureHandlers& handlers, const Locale& locale = Locale{});

// The usage text (-?, -, no arguments) and the help (--help, -h), then status 0.
[[noreturn]] void printUsage();
[[noreturn]] void printHelp();
