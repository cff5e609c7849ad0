// Forked children with a socket pair each, poll, and the CPU count.
#include "platform/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/interrupt.h"

// The child is filled in only on success, and its channel then belongs to the caller. Signals are
// blocked across the fork because the child inherits the run's handlers, message and cleanup: one
// that arrives early stays pending until these are replaced.
bool startChild(ChildProcess& child, const std::vector<int>& closeInChild, const std::function<int(int)>& body) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t parent = ::getpid();
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        // A copy left open here would keep another child from seeing the end of its channel after
        // the run closes its own end.
        for (int fd : closeInChild) ::close(fd);
        static const char kSilent[] = "";
        installInterruptHandler(kSilent, 2);
        setExitCleanup(nullptr);
        forgetStatusLine();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        // The child ends with the run: SIGTERM, whose handler removes its files.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before the prctl call sends no death signal, but the child then has
        // another parent, so the number taken before the fork no longer matches.
        if (::getppid() != parent) _exit(1);
        // _exit skips the exit handlers and stdio buffers copied from the run, which would
        // otherwise be flushed twice.
        _exit(body(ends[1]));
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[1]);
    child.pid = pid;
    child.channel = ends[0];
    return true;
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only part of the bytes, so the loop goes on from done.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveExactly(int fd, std::string& bytes, std::size_t count) {
    // After a failure bytes still has length count, with zeros behind what arrived. A count of 0
    // succeeds without reading.
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, &bytes[done], count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

long receiveSome(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        return static_cast<long>(n);
    }
}

void waitForInput(const std::vector<int>& fds, std::vector<bool>& ready) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back(pollfd{fd, POLLIN, 0});
    ready.assign(fds.size(), false);
    while (::poll(polled.data(), polled.size(), -1) < 0 && errno == EINTR) {
    }
    // A hang-up or error counts as ready too, so that the caller's next read meets the end instead
    // of waiting forever.
    for (std::size_t i = 0; i < polled.size(); ++i) ready[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void giveWayToParent() {
    // -1 is also a valid priority, so only errno, cleared first, tells a failure.
    errno = 0;
    int now = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) ::setpriority(PRIO_PROCESS, 0, now + 2);
}

int reapChild(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    // A child killed by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stopChild(int pid) {
    // kill takes 0 or a negative number as a group of processes, and -1 is the pid of a
    // ChildProcess never started.
    if (pid > 0) ::kill(pid, SIGTERM);
}

void closeChannel(int fd) {
    if (fd >= 0) ::close(fd);
}

namespace {

// The CPUs a quota over a period allows, rounded up; 0 for none.
int quotaCpus(double quota, double period) {
    if (quota <= 0 || period <= 0) return 0;
    // A quota of 150000 over a period of 100000 is 1.5, which gives 2 CPUs.
    return static_cast<int>(std::ceil(quota / period));
}

// The first bytes of a small file of the kernel's, as text; empty when there is none.
// Read with plain calls: a stream would bring the C++ locale's set-up into a run
// that needs nothing else of it.
std::string smallFile(const char* path) {
    char text[64];
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
}

int cgroupCpus() {
    const std::string v2 = smallFile("/sys/fs/cgroup/cpu.max");
    if (!v2.empty()) {
        char* end = nullptr;
        // The file holds quota and period on one line, "150000 100000" or "max 100000"; the period
        // is parsed from where the quota's text ends.
        const bool unlimited = v2.compare(0, 3, "max") == 0;
        const double quota = unlimited ? 0 : std::strtod(v2.c_str(), &end);
        const double period = std::strtod((unlimited ? v2.c_str() + 3 : end), nullptr);
        return unlimited ? 0 : quotaCpus(quota, period);
    }
    const std::string quota = smallFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const std::string period = smallFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (quota.empty() || period.empty()) return 0;
    return quotaCpus(std::strtod(quota.c_str(), nullptr), std::strtod(period.c_str(), nullptr));
}

}  // namespace

int cpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    int quota = cgroupCpus();
    // The quota can only lower the count: 8 CPUs in the mask with a quota of 2 give 2, and 0
    // leaves 8.
    if (quota > 0 && quota < count) count = quota;
    return count < 1 ? 1 : count;
}
