// Child processes for a run that converts several pictures at once (--jobs): each
// picture in a process of its own, forked from the run, with one channel to it. The
// channel is a socket pair, so that a write to a side that has gone fails instead of
// raising SIGPIPE; a child ends when the run that made it ends (even by SIGKILL: it
// gets SIGTERM then), removing its scratch files as every stop does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct ChildProcess {
    int pid = -1;
    int channel = -1;  // the run's end of the channel
};

// Forks a child that runs body with its end of the channel and ends with body's
// result as its status, having closed the descriptors of `closeInChild` (the
// channels of the other children). The child starts without the run's interrupt
// message, exit cleanup and status line, so that a stop signal that reaches it
// early removes its scratch files and nothing else; the signals wait until it is
// so. False when no child could be made.
bool startChild(ChildProcess& child, const std::vector<int>& closeInChild, const std::function<int(int channel)>& body);

// Writes all the bytes; false when the other side has gone.
bool sendAll(int fd, const std::string& bytes);
// Reads exactly count bytes, waiting for them; false at the end of the channel.
bool receiveExactly(int fd, std::string& bytes, std::size_t count);
// Reads what has come (without waiting once poll said so) onto the end of bytes:
// the count read, 0 at the end of the channel, -1 on an error.
long receiveSome(int fd, std::string& bytes);
// Waits until at least one of the descriptors can be read (or has ended); sets the
// flags of those that can.
void waitForInput(const std::vector<int>& fds, std::vector<bool>& ready);

// Lowers the calling process's scheduling priority a little (nice 2): workers give
// way to the run that hands out their pictures and lets them commit, which every
// picture waits for.
void giveWayToParent();

// Waits for the child to end; its status as a shell gives it (128 + the signal).
int reapChild(int pid);
// Asks the child to stop (SIGTERM); safe in a signal handler.
void stopChild(int pid);
// Closes a descriptor.
void closeChannel(int fd);

// The CPUs the run may use: those of its affinity mask, fewer when the cgroup's CPU
// quota allows fewer (cpu.max, or cpu.cfs_quota_us of cgroup v1); at least 1.
int cpuCount();
