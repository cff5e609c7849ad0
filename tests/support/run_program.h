// Running the built tovix program in a directory, and catching the program's own
// ends (exitProgram) and output inside a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;      // exit status, or 128 + signal number
    std::string output;   // standard output, as bytes
    std::string errors;   // standard error, as bytes
    long peakRssKb = 0;   // the child's largest resident set, in KiB
    bool timedOut = false;  // killed at the time limit
};

struct RunSettings {
    std::string input;              // fed to standard input (closed after it)
    long fileSizeLimit = -1;        // RLIMIT_FSIZE in bytes for the child (SIGXFSZ as the program sets it)
    int stopSignal = 2;             // SIGINT, sent as outputRoom below says
    std::string standardOutput;     // a file to write standard output to instead of the pipe, "-" for none
    std::vector<std::string> env;   // NAME=value entries; LC_ALL is C unless one sets it
    int timeLimitMs = -1;           // kill the child (SIGKILL) this long after the start
    int runAsUid = -1;              // run as this user and group (no supplementary groups)
    std::string binary;             // the program to run; empty: tovix
    // A moment fixed by the program's own progress, not by the clock: standard output
    // takes only outputRoom bytes (1 or more; a pipe of one page, filled beforehand
    // and not read), so the program's write past them blocks it there, and stopSignal
    // is sent once it has written them and sleeps in that write, with a file whose
    // name begins with signalWithFile in the directory (when one is named). With
    // releaseUs 0 or more, the pipe is read first, the program goes on, and the
    // signal follows that many microseconds later. The output is read in full
    // afterwards.
    long outputRoom = -1;
    std::string signalWithFile;
    int releaseUs = -1;
};

// Runs the tovix binary (or settings.binary) with the arguments in the directory.
ProgramResult runTovixBinary(const std::vector<std::string>& args, const std::string& directory,
                             const RunSettings& settings = {});

class TempDir;

// Writes the picture as P.PIC in the directory, dated 2001-02-03 04:05:06 local
// time: the outputs that copy the input's date (PMT and PMY keep it inside the
// file) are then the same bytes wherever and whenever they are made.
void writeDatedPicture(const TempDir& dir, const std::string& picture);
// Converts the picture, written so, with the selector in a fresh directory and
// gives the bytes of the output file of that name; the run must succeed.
std::string cleanConversion(const std::string& selector, const std::string& picture, const std::string& output);

// The end of a body run in a child process: its exit status (the status it ended
// the program with, 0 when it returned, 128 + signal when it was killed) and what
// it printed.
struct ChildResult {
    int status = -1;
    std::string output;
};

// Runs the body in a forked child whose files may grow to at most sizeLimit bytes
// (SIGXFSZ ignored, so a write past the limit fails with an error instead of
// killing the child), as on a disk that fills up. The program's exit takes the child
// down at once, without the destructors and leak checks of the test process it was
// copied from.
ChildResult runWithFileSizeLimit(long sizeLimit, const std::function<void()>& body);

// Collects what the program prints to standard output (sayBytes) while it lives.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// Runs the body; when it ends the program through exitProgram, gives that status,
// otherwise -1. The program's state is unwound as an exception would unwind it.
int exitStatusOf(const std::function<void()>& body);

// Converts UTF-8 text to the CP932 bytes the program prints (through iconv), so that
// tests can write expected output readably.
std::string toCp932(const std::string& utf8);
// Converts CP932 bytes, as the program prints them, to UTF-8 text (through iconv).
std::string fromCp932(const std::string& cp932);

// printf into a string (up to 255 bytes), for the program's messages with their
// numbers and names filled in.
std::string formatted(const char* format, ...);
