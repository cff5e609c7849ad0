// Whole runs of a program for the benchmarks.
#include "bench_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

int runProgram(const std::vector<std::string>& args, double* milliseconds) {
    // Started before the fork, so the time covers creating the process, loading the program and
    // reaping it.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            ::dup2(::fileno(null), 1);
            ::dup2(::fileno(null), 2);
        }
        // These pointers borrow the strings in args, which stay alive in the child until execvp
        // replaces it.
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (milliseconds != nullptr)
        *milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle value, not a mean: 1, 2, 3, 4 gives index 2, so 3.
    return values.empty() ? 0 : values[values.size() / 2];
}
