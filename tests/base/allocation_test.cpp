// The 64 KB rule: a block of at most 65535 bytes is given zeroed, a larger one is
// told as noMemory with its count and size.
#include "base/allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/event_log.h"

namespace {

TEST(Allocation, BlocksAreAtMost64K) {
    struct Case {
        uint16_t count, size;
        bool given;
    };
    const Case cases[] = {
        {300, 300, false},
        {255, 257, true},    // exactly 65535 bytes
        {256, 256, false},   // 65536 bytes
        {0, 4, true},
    };
    for (const Case& c : cases) {
        EventLog log;
        std::unique_ptr<char[]> block = callocOrReport<char>(c.count, c.size, log.sink());
        EXPECT_EQ(block != nullptr, c.given) << c.count << "*" << c.size;
        if (c.given) {
            EXPECT_TRUE(log.events().empty());
        } else {
            ASSERT_EQ(log.kinds(), std::vector<Event>{Event::noMemory});
            EXPECT_EQ(log.events()[0].n[0], c.count);
            EXPECT_EQ(log.events()[0].n[1], c.size);
        }
    }
    // What is given is zeroed.
    std::unique_ptr<uint32_t[]> words = callocOrReport<uint32_t>(64, 4, EventSink{});
    ASSERT_TRUE(words);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(words[i], 0u);
}

}  // namespace
