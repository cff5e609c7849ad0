/*
 * Runs the built program as a child process and gathers its output, error text, exit status and
 * peak memory. The child arranges its descriptors, limits, environment and user before it executes
 * the binary; the parent feeds the input, can hold the child at a full pipe to signal it at a
 * known point, drains the output until it closes and then reaps the child. Other helpers run a
 * function instead, either in a forked copy under a file size limit or in the test's own process
 * with an exit turned into an exception. Console capture and exit hook are shared settings that go
 * back to null, not to their former value, so uses of the same one do not nest.
 */
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/console.h"
#include "support/temp_dir.h"

#ifndef TOVIX_BINARY
// execv does not search PATH, so this bare name is taken relative to the directory the child has
// changed to.
#define TOVIX_BINARY "tovix"
#endif

namespace {

// Carries the status from the exit hook up to exitStatusOf, unwinding the frames of the code that
// asked to exit.
struct ProgramExit {
    int status;
};

[[noreturn]] void throwExit(int status) { throw ProgramExit{status}; }

// The state letter of /proc/PID/stat: 'R' running, 'S' asleep in a wait that a
// signal ends (such as a write to a full pipe), 'D' in one that it does not, 'Z'
// ended; '?' when it cannot be read.
char processState(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return '?';
    char text[1024];
    std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[got] = '\0';
    // The name in parentheses may hold anything; the state follows the last ')'.
    const char* end = std::strrchr(text, ')');
    // For "7 (a) b) S 1" the last ')' is the one before " S", which gives 'S'.
    return end != nullptr && end[1] == ' ' && end[2] != '\0' ? end[2] : '?';
}

// An empty start sets no condition and holds at once; a directory that cannot be opened counts as
// not holding the name.
bool holdsNameBeginning(const std::string& directory, const std::string& start) {
    if (start.empty()) return true;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) found = found || std::strncmp(entry->d_name, start.c_str(), start.size()) == 0;
    ::closedir(dir);
    return found;
}

// Makes the pipe one page long and fills it but for room bytes: writes that fit the
// rest of the page join it, and the first that does not blocks until the pipe is
// read. The bytes put in, which the output begins with.
std::size_t fillAllButRoom(int pipeIn, long room) {
    // The kernel may round the size up and returns the real one, so the filler is reckoned from
    // that: with 4096 bytes and a room of 100 it is 3996 dots.
    long size = ::fcntl(pipeIn, F_SETPIPE_SZ, 4096);
    if (size < 0 || size < room) throw std::runtime_error("no pipe of one page for the output");
    const std::string filler(static_cast<std::size_t>(size - room), '.');
    if (::write(pipeIn, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
        throw std::runtime_error("cannot fill the pipe");
    return filler.size();
}

long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ProgramResult runTovixBinary(const std::vector<std::string>& args, const std::string& directory,
                             const RunSettings& settings) {
    int out[2], in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) throw std::runtime_error("pipe failed");
    // The filler has to be in the pipe before the fork, or the child's first bytes could land
    // ahead of it and the cut at the end would remove the wrong ones.
    const std::size_t filler = settings.outputRoom >= 0 ? fillAllButRoom(out[1], settings.outputRoom) : 0;
    // Error text goes to a file rather than a second pipe, so the child cannot block on it while
    // the parent reads standard output alone.
    std::FILE* errors = std::tmpfile();
    if (errors == nullptr) throw std::runtime_error("tmpfile failed");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(::fileno(errors), 2);
        // "-" runs the program with standard output closed. A name is opened without O_CREAT, so
        // it must exist already, and before the chdir, so a relative one starts from the test's
        // own directory.
        if (settings.standardOutput == "-") {
            ::close(1);
        } else if (!settings.standardOutput.empty()) {
            int fd = ::open(settings.standardOutput.c_str(), O_WRONLY);
            if (fd < 0 || ::dup2(fd, 1) < 0) _exit(127);
            ::close(fd);
        }
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        // Status 127 tells that the preparation or the exec failed, 126 that the change of user
        // did. _exit leaves the stdio buffers copied from the parent unwritten.
        if (::chdir(directory.c_str()) != 0) _exit(127);
        if (settings.fileSizeLimit >= 0) {
            struct rlimit limit {static_cast<rlim_t>(settings.fileSizeLimit), static_cast<rlim_t>(settings.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The program speaks as it was made to, in Shift-JIS on standard output,
        // unless a test asks for another locale.
        ::setenv("LC_ALL", "C", 1);
        for (const char* name : {"LANG", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES"}) ::unsetenv(name);
        // putenv keeps the pointer itself; the strings belong to settings and last until the exec.
        // Coming after the defaults, an entry such as LC_ALL replaces the one set above.
        for (const std::string& entry : settings.env) ::putenv(const_cast<char*>(entry.c_str()));
        if (settings.runAsUid >= 0) {
            uid_t id = static_cast<uid_t>(settings.runAsUid);
            // Groups go first and the user last, since a process that has given up root may no
            // longer change its groups.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0) _exit(126);
        }
        // The pointers lead into args and binary, which stay alive until the exec; execv needs the
        // null at the end.
        std::vector<char*> argv;
        std::string binary = settings.binary.empty() ? TOVIX_BINARY : settings.binary;
        argv.push_back(binary.data());
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        _exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // The input is written whole before any output is read. Closing the pipe afterwards gives the
    // child its end of file.
    if (!settings.input.empty()) {
        ssize_t ignored = ::write(in[1], settings.input.data(), settings.input.size());
        (void)ignored;
    }
    ::close(in[1]);
    ProgramResult result;
    auto start = std::chrono::steady_clock::now();
    bool interrupted = false;
    char chunk[65536];
    // Nothing is read while the program is held: it is given the signal once it has
    // filled its room and sleeps in the write after it, or the run goes on as it is
    // once it has ended.
    while (settings.outputRoom >= 0 && !interrupted && !result.timedOut) {
        // An ended child stays a zombie until wait4 below, so its number cannot pass to another
        // process while signals are still sent to it.
        const char state = processState(pid);
        if (state == 'Z' || state == '?') break;
        int unread = 0;
        const bool full = ::ioctl(out[0], FIONREAD, &unread) == 0 &&
                          static_cast<std::size_t>(unread) == filler + static_cast<std::size_t>(settings.outputRoom);
        // All three conditions are needed: a full pipe alone may mean that the last fitting write
        // has just returned, and sleep alone may be some other wait.
        if (full && state == 'S' && holdsNameBeginning(directory, settings.signalWithFile)) {
            // Reading the page wakes the blocked writer, so the signal arrives about releaseUs
            // microseconds into its further work instead of during the write. The filler read here
            // is still cut off at the end.
            if (settings.releaseUs >= 0) {
                ssize_t n = ::read(out[0], chunk, sizeof chunk);
                if (n > 0) result.output.append(chunk, static_cast<std::size_t>(n));
                std::this_thread::sleep_for(std::chrono::microseconds(settings.releaseUs));
            }
            ::kill(pid, settings.stopSignal);
            interrupted = true;
        } else if (settings.timeLimitMs >= 0 && msSince(start) >= settings.timeLimitMs) {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    for (;;) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        int timeout = -1;
        // Once the child has been killed the wait has no limit: the loop only drains what is left
        // until the pipe closes.
        if (settings.timeLimitMs >= 0 && !result.timedOut)
            timeout = elapsed >= settings.timeLimitMs ? 0 : static_cast<int>(settings.timeLimitMs - elapsed);
        struct pollfd p {out[0], POLLIN, 0};
        int ready = ::poll(&p, 1, timeout);
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
            continue;
        }
        if (ready < 0 && errno == EINTR) continue;
        ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // End of file comes when the last copy of the write end is closed, which is why the parent
        // closed its own after the fork.
        if (n <= 0) break;
        result.output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    result.output.erase(0, filler);
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakRssKb = usage.ru_maxrss;
    // A child ended by a signal reports as in a shell: SIGKILL, number 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child wrote through a duplicate of this descriptor, which shares its file offset, so
    // reading has to start over from the beginning.
    std::rewind(errors);
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, errors)) > 0;) result.errors.append(chunk, got);
    std::fclose(errors);
    return result;
}

// The fixed modification time keeps output that depends on it the same from run to run.
void writeDatedPicture(const TempDir& dir, const std::string& picture) {
    dir.write("P.PIC", picture);
    setFileLocalTime(dir.file("P.PIC"), 2001, 2, 3, 4, 5, 6);
}

// A status other than 0 is recorded as a test failure but does not stop the function. The output
// is read before dir goes out of scope.
std::string cleanConversion(const std::string& selector, const std::string& picture, const std::string& output) {
    TempDir dir;
    writeDatedPicture(dir, picture);
    EXPECT_EQ(runTovixBinary({selector, "P.PIC"}, dir.path()).status, 0) << selector;
    return dir.read(output);
}

ChildResult runWithFileSizeLimit(long sizeLimit, const std::function<void()>& body) {
    // Text still buffered here would be copied by the fork and could come out a second time, in
    // the child's pipe.
    std::fflush(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        ::close(out[1]);
        setConsoleCapture(nullptr);
        // Ends the child at once, without the exit handlers and buffers it inherited from the test
        // program.
        setExitHook([](int status) { ::_exit(status); });
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond this limit fails with EFBIG instead of killing the
        // child, so body meets an ordinary write error.
        struct rlimit limit {static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        body();
        ::_exit(0);
    }
    ::close(out[1]);
    ChildResult result;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

CapturedOutput::CapturedOutput() { setConsoleCapture(&text_); }
CapturedOutput::~CapturedOutput() { setConsoleCapture(nullptr); }

int exitStatusOf(const std::function<void()>& body) {
    setExitHook(throwExit);
    // Stays -1 when body returns without asking to exit.
    int status = -1;
    try {
        body();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    setExitHook(nullptr);
    return status;
}

std::string toCp932(const std::string& utf8) {
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
    // A character takes at most two bytes in CP932 and at least one in UTF-8, so twice the length
    // is enough.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* inPtr = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("text not representable in CP932");
    // Cuts the unused rest: "abc" gets 22 bytes, iconv leaves 19, and 3 remain.
    out.resize(out.size() - outLeft);
    return out;
}

std::string fromCp932(const std::string& cp932) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
    // A half-width katakana takes one byte in CP932 and three in UTF-8.
    std::string out(cp932.size() * 3 + 16, '\0');
    char* inPtr = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("bytes that are not CP932 text");
    out.resize(out.size() - outLeft);
    return out;
}

std::string formatted(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text longer than 255 characters is cut there, since the last byte holds the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
