// Holding the stop signals over steps that must not be cut in two.
#include "platform/interrupt.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace {

bool blocked(int signal) {
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, signal) == 1;
}

TEST(Interrupts, HoldAndRelease) {
    ASSERT_FALSE(blocked(SIGINT));
    {
        StopSignalHold hold;
        for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) EXPECT_TRUE(blocked(signal)) << signal;
    }
    for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) EXPECT_FALSE(blocked(signal)) << signal;
}

}  // namespace
