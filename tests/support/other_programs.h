// The programs of other people that the tests read our outputs with: running a
// shell command line and finding ImageMagick, Pillow's Python and the like.
#pragma once

#include <string>

struct CommandResult {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error, when it is kept apart
};

// What becomes of a command's standard error: joined to its standard output,
// dropped (where the output is pixels), or kept apart in `err`.
enum class ErrorStream { joined, dropped, apart };

CommandResult runCommand(const std::string& command, ErrorStream errors = ErrorStream::joined);

// The text in single quotes for the shell (the test paths hold no quote).
std::string shellQuoted(const std::string& text);

// Whether an executable of the name is on the path.
bool onPath(const std::string& tool);

// ImageMagick's converter: "magick", or a "convert" that says it is ImageMagick
// (another program of that name may come first on the path); empty when absent.
std::string imageMagick();

// A Python with Pillow: the one the build chose for the Python package
// (TOVIX_PYTHON), else the system's (the first python3 on the path may be another
// one without it); empty when absent.
std::string pillowPython();

// What another program read from a picture file: its exit status, the size, the
// red, green and blue bytes of every pixel, top line first, and what it said on
// standard error.
struct ReadBack {
    int status = -1;
    int width = 0;
    int height = 0;
    std::string rgb;
    std::string err;
};

// The file as Pillow reads it; pillowPython() must have found one.
ReadBack readWithPillow(const std::string& path);
// The file as ImageMagick reads it; imageMagick() must have found it.
ReadBack readWithImageMagick(const std::string& path);
