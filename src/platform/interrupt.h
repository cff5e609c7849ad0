// The signals that stop the program. Ctrl-C (SIGINT), SIGTERM and SIGQUIT (the
// Ctrl-Break of a terminal) print the interrupt message and end the run with status
// 1; SIGHUP (the terminal went away) and SIGPIPE (the reader of standard output went
// away) end it silently by the same signal, as Unix tools do. Every one of them
// first removes the scratch files still registered and puts the terminal back.
// SIGXFSZ (a file-size limit) is ignored, so that a write past the limit fails as a
// write on a full disk does.
#pragma once

// Installs the handlers; the message is what the interrupt writes, as it stands, to
// the file descriptor given (1 or 2). The message must live as long as the run.
void installInterruptHandler(const char* message, int fd = 1);

// The status an interrupt ends the run with from now on: 1 while a picture is being
// converted (it fails), 0 once its output is in place and until the next picture
// begins, since the run's status is that of the last picture handled.
void setInterruptStatus(int status);
// The status an interrupt ends the run with once the output being made is in place
// (outputCommitted applies it): 0 by default; a run with pictures still to come, or
// with one that failed, sets 1, as it cannot end well any more.
void setStatusOnceCommitted(int status);
void outputCommitted();

// Keeps the stop signals waiting while a step that must not be cut in two runs (the
// renames that put an output in place). A signal that came meanwhile is taken when
// the hold ends: an interrupt that comes too late to stop a commit lets that output
// be made and stops the run right after it. Not nested.
class StopSignalHold {
public:
    StopSignalHold();
    ~StopSignalHold();
    StopSignalHold(const StopSignalHold&) = delete;
    StopSignalHold& operator=(const StopSignalHold&) = delete;
};
