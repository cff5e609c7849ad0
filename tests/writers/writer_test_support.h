// Helpers for the writer tests: synthetic pixel lines, reading numbers back out of
// a written file, and running a writer in a child process whose file size is
// limited, so that a write fails the way a full disk makes it fail.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pic/pixel.h"
#include "platform/console.h"

namespace writertest {

// Line y of a test picture: every pixel different from its neighbours in each of
// its colour bytes and in its index, so that a swapped byte, a swapped nibble or a
// line in the wrong place shows.
inline std::vector<PixelWord> testLine(int width, int y, int colours = 256) {
    std::vector<PixelWord> line(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        uint8_t red = static_cast<uint8_t>(x * 7 + y * 3 + 1);
        uint8_t green = static_cast<uint8_t>(x * 13 + y * 5 + 2);
        uint8_t blue = static_cast<uint8_t>(x * 29 + y * 11 + 3);
        uint8_t index = static_cast<uint8_t>((x * 5 + y * 3 + 1) % colours);
        line[static_cast<std::size_t>(x)] = makePixel(red, green, blue, index);
    }
    return line;
}

// A palette of the given number of entries whose three components all differ.
inline std::vector<uint8_t> testPalette(int colours) {
    std::vector<uint8_t> palette(static_cast<std::size_t>(colours) * 3);
    for (int i = 0; i < colours; ++i) {
        palette[static_cast<std::size_t>(i) * 3] = static_cast<uint8_t>(i * 37 + 5);
        palette[static_cast<std::size_t>(i) * 3 + 1] = static_cast<uint8_t>(255 - i * 11);
        palette[static_cast<std::size_t>(i) * 3 + 2] = static_cast<uint8_t>(i * 71 + 128);
    }
    return palette;
}

inline uint32_t byteAt(const std::string& bytes, std::size_t offset) {
    return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0x100;  // 0x100: past the end
}
inline uint32_t le16(const std::string& b, std::size_t o) { return byteAt(b, o) | byteAt(b, o + 1) << 8; }
inline uint32_t le32(const std::string& b, std::size_t o) { return le16(b, o) | le16(b, o + 2) << 16; }
inline uint32_t be16(const std::string& b, std::size_t o) { return byteAt(b, o) << 8 | byteAt(b, o + 1); }
inline uint32_t be32(const std::string& b, std::size_t o) { return be16(b, o) << 16 | be16(b, o + 2); }

// Bytes written as hex pairs, for fixtures copied from a dump.
inline std::string hexBytes(const char* text) {
    std::string bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) continue;
        value = value * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            bytes += static_cast<char>(value);
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

struct ChildResult {
    int status = -1;     // exit status of the child, or 128 + signal
    std::string output;  // what it printed, with the marker where the body reached it
};

// Written by the body of a child when it gets to a point the test wants to see.
inline void markReached(const char* marker) { sayBytes(marker, std::char_traits<char>::length(marker)); }

// Runs the body in a forked child whose files may grow to at most sizeLimit bytes
// (SIGXFSZ ignored, so a write past the limit fails with an error instead of
// killing the child). The program's exit takes the child down at once, without
// the destructors and leak checks of the test process it was copied from.
inline ChildResult runWithFileSizeLimit(long sizeLimit, const std::function<void()>& body) {
    std::fflush(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        ::close(out[1]);
        setConsoleCapture(nullptr);
        setExitHook([](int status) { ::_exit(status); });
        ::signal(SIGXFSZ, SIG_IGN);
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

}  // namespace writertest
