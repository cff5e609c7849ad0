// A child process with its standard output and error in temporary files, which are
// read once it has ended (no pipe can fill up meanwhile).
#include "encode_cli/encode_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#ifndef TOVIX_ENCODE_BINARY
#define TOVIX_ENCODE_BINARY "tovix-encode"
#endif

namespace {

std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    std::fclose(file);
    return text;
}

}  // namespace

EncodeRun runEncodeBinary(const std::vector<std::string>& args, const std::string& directory) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(err), 2);
        if (::chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(TOVIX_ENCODE_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::setenv("LC_ALL", "C", 1);
        ::execv(TOVIX_ENCODE_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EncodeRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = readAll(out);
    run.errors = readAll(err);
    return run;
}
