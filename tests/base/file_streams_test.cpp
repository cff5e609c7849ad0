// Streams that tell their failures: a file that cannot be opened, a write or a close
// that fails.
#include "base/file_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/event_log.h"
#include "support/temp_dir.h"

namespace {

TEST(Streams, FailuresAreReported) {
    TempDir dir;
    {
        EventLog log;
        std::string path = dir.file("missing.pic");
        EXPECT_FALSE(openOrReport(path.c_str(), "rb", log.sink()));
        ASSERT_EQ(log.kinds(), std::vector<Event>{Event::cannotOpen});
        EXPECT_EQ(log.events()[0].text, path);
    }
    // A full device: the write that cannot be completed, or the data left for the
    // close, fails with the writeError event.
    for (bool atClose : {false, true}) {
        EventLog log;
        DosFilePtr full = dosOpen("/dev/full", "wb");
        if (!full) GTEST_SKIP() << "no /dev/full";
        std::vector<char> data(atClose ? 10 : 1 << 20, 'x');
        bool written = writeOrReport(data.data(), 1, data.size(), *full, log.sink());
        EXPECT_EQ(written, atClose);
        if (written) {
            EXPECT_FALSE(closeOrReport(full, log.sink()));
        }
        EXPECT_EQ(log.kinds(), std::vector<Event>{Event::writeError}) << atClose;
    }
}

}  // namespace
