// Holding the interrupt signals over steps that must not be cut in two.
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
    holdInterrupts();
    for (int signal : {SIGINT, SIGTERM, SIGQUIT}) EXPECT_TRUE(blocked(signal)) << signal;
    releaseInterrupts();
    for (int signal : {SIGINT, SIGTERM, SIGQUIT}) EXPECT_FALSE(blocked(signal)) << signal;
}

}  // namespace
