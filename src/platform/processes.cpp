// Forked children with a socket pair each, poll, and the CPU count.
#include "platform/processes.h"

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
#include <fstream>

#include "platform/console.h"
#include "platform/interrupt.h"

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
        for (int fd : closeInChild) ::close(fd);
        static const char kSilent[] = "";
        installInterruptHandler(kSilent, 2);
        setExitCleanup(nullptr);
        forgetStatusLine();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        // The child ends with the run: SIGTERM, whose handler removes its files.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) _exit(1);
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
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveExactly(int fd, std::string& bytes, std::size_t count) {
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
    for (std::size_t i = 0; i < polled.size(); ++i) ready[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void giveWayToParent() {
    errno = 0;
    int now = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) ::setpriority(PRIO_PROCESS, 0, now + 2);
}

int reapChild(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stopChild(int pid) {
    if (pid > 0) ::kill(pid, SIGTERM);
}

void closeChannel(int fd) {
    if (fd >= 0) ::close(fd);
}

namespace {

// The CPUs a quota over a period allows, rounded up; 0 for none.
int quotaCpus(double quota, double period) {
    if (quota <= 0 || period <= 0) return 0;
    return static_cast<int>(std::ceil(quota / period));
}

int cgroupCpus() {
    std::ifstream v2("/sys/fs/cgroup/cpu.max");
    std::string quota;
    double period = 0;
    if (v2 >> quota >> period) return quota == "max" ? 0 : quotaCpus(std::atof(quota.c_str()), period);
    std::ifstream q("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), p("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    double v1 = 0;
    if (q >> v1 && p >> period) return quotaCpus(v1, period);
    return 0;
}

}  // namespace

int cpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    int quota = cgroupCpus();
    if (quota > 0 && quota < count) count = quota;
    return count < 1 ? 1 : count;
}
