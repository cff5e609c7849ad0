// Helpers of the writer tests: little-endian fields read back from a written file,
// the DOS date and time a closed file carries, and a run of writer code in a child
// process whose output files are limited in size, as on a disk that fills up.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "support/run_program.h"

inline uint16_t le16At(const std::string& bytes, std::size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                                 static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

inline uint32_t le32At(const std::string& bytes, std::size_t offset) {
    return le16At(bytes, offset) | static_cast<uint32_t>(le16At(bytes, offset + 2)) << 16;
}

// True when every byte of [from, to) is zero.
inline bool allZero(const std::string& bytes, std::size_t from, std::size_t to) {
    return bytes.substr(from, to - from).find_first_not_of('\0') == std::string::npos;
}

// A DOS date and time packed from local time, as the file services pack them.
inline uint16_t dosDateOf(int year, int month, int day) { return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day); }
inline uint16_t dosTimeOf(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>(hours * 2048 + minutes * 32 + seconds / 2);
}

// The modification time of the file in the packed DOS form (local time).
inline bool fileDosStamp(const std::string& path, uint16_t& date, uint16_t& time) {
    struct stat info;
    std::tm parts{};
    if (::stat(path.c_str(), &info) != 0 || ::localtime_r(&info.st_mtime, &parts) == nullptr) return false;
    date = dosDateOf(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    time = dosTimeOf(parts.tm_hour, parts.tm_min, parts.tm_sec);
    return true;
}

struct ChildRun {
    int status = -2;     // the exitProgram status, -1 when the body returned, -2 when the child failed
    std::string output;  // what say() printed
};

// Runs the body in a forked child in which no file may grow beyond limit bytes
// (SIGXFSZ ignored, so a write that crosses the limit fails with an error).
inline ChildRun runWithFileSizeLimit(long limit, const std::function<void()>& body) {
    int channel[2];
    ChildRun result;
    if (::pipe(channel) != 0) return result;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit cap {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        std::string report;
        {
            CapturedOutput output;
            int status = exitStatusOf(body);
            report = std::to_string(status) + "\n" + output.text();
        }
        const char* p = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            ssize_t n = ::write(channel[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(channel[0], chunk, sizeof chunk);
        if (n <= 0) break;
        report.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    std::size_t newline = report.find('\n');
    if (!WIFEXITED(wait) || WEXITSTATUS(wait) != 0 || newline == std::string::npos) return result;
    result.status = std::stoi(report.substr(0, newline));
    result.output = report.substr(newline + 1);
    return result;
}
