// Shell command lines through popen, standard error where the caller wants it.
#include "support/other_programs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/temp_dir.h"

// The status stays -1 when the temporary file or the pipe cannot be made, and is also -1 when the
// shell is ended by a signal. A command the shell cannot find gives 127 instead.
CommandResult runCommand(const std::string& command, ErrorStream errors) {
    CommandResult result;
    std::string errorFile;
    std::string line = command;
    if (errors == ErrorStream::joined) line += " 2>&1";
    if (errors == ErrorStream::dropped) line += " 2>/dev/null";
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/tovix-stderr-XXXXXX";
    if (errors == ErrorStream::apart) {
        int fd = ::mkstemp(name);
        if (fd < 0) return result;
        ::close(fd);
        // Set only once the file exists; a non-empty name is what makes the end of the function
        // read and remove it.
        errorFile = name;
        line += " 2>" + shellQuoted(errorFile);
    }
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe != nullptr) {
        char chunk[4096];
        // Appended by count, not as a C string, so zero bytes in pixel output are kept.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.out.append(chunk, n);
        // pclose waits for the shell to end, so the error file is read only after this.
        int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (!errorFile.empty()) {
        result.err = readFileBytes(errorFile);
        ::unlink(errorFile.c_str());
    }
    return result;
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

std::string imageMagick() {
    // Searched once per process; a failed search is remembered too.
    static const std::string found = [] {
        for (const char* candidate : {"magick", "/usr/bin/convert", "convert"}) {
            CommandResult r = runCommand(std::string(candidate) + " -version");
            if (r.status == 0 && r.out.find("ImageMagick") != std::string::npos) return std::string(candidate);
        }
        return std::string();
    }();
    return found;
}

#ifndef TOVIX_PYTHON
#define TOVIX_PYTHON ""
#endif

std::string pillowPython() {
    // The import is the test: a Python without Pillow exits with an error and the next candidate
    // is tried.
    static const std::string found = [] {
        for (const char* candidate : {TOVIX_PYTHON, "/usr/bin/python3", "python3"})
            if (*candidate != '\0' && runCommand(std::string(candidate) + " -c 'import PIL'").status == 0)
                return std::string(candidate);
        return std::string();
    }();
    return found;
}

ReadBack readWithPillow(const std::string& path) {
    // "W H" on the first line, then the RGB bytes as they are.
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "sys.stdout.buffer.write(b'%d %d\\n' % im.size + im.tobytes())\n";
    // Double quotes around the script, because it holds single quotes itself; the shell leaves its
    // \n for Python to interpret.
    CommandResult run = runCommand(pillowPython() + " -c \"" + script + "\" " + shellQuoted(path), ErrorStream::apart);
    ReadBack read;
    read.status = run.status;
    read.err = run.err;
    std::size_t end = run.out.find('\n');
    // Only the first newline ends the header, as pixel bytes may hold more. For a 2 by 1 picture
    // "2 1" is followed by a newline at 3, and the six RGB bytes start at 4.
    if (end != std::string::npos && std::sscanf(run.out.c_str(), "%d %d", &read.width, &read.height) == 2)
        read.rgb = run.out.substr(end + 1);
    return read;
}

ReadBack readWithImageMagick(const std::string& path) {
    // Raw rgb output has no header, so the size takes a run of its own.
    CommandResult size = runCommand(imageMagick() + " " + shellQuoted(path) + " -format '%w %h' info:", ErrorStream::apart);
    CommandResult pixels = runCommand(imageMagick() + " " + shellQuoted(path) + " -depth 8 rgb:-", ErrorStream::apart);
    ReadBack read;
    // The first failure is the one reported.
    read.status = size.status != 0 ? size.status : pixels.status;
    read.err = size.err + pixels.err;
    std::istringstream in(size.out);
    in >> read.width >> read.height;
    read.rgb = pixels.out;
    return read;
}
