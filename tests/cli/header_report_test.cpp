// The aspect-to-resolution rule and its warning.
#include "cli/header_report.h"

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

struct AspectCase {
    int16_t x, y;
    int32_t horizontal, vertical;
    bool warns;
};

// The expected pair is the reduced ratio with its terms swapped, times a scale that shrinks as the
// terms grow: 32:50 reduces to 16:25 and gives 25 x 10 = 250 by 16 x 10 = 160, while 51:2 stays 2
// by 51. A zero on either side gives 100 by 100.
TEST(AspectToResolution, ReducesScalesAndWarns) {
    const AspectCase cases[] = {
        {1, 1, 100, 100, false},   {2, 2, 100, 100, false},   {5, 5, 100, 100, false},
        {3, 2, 100, 150, false},   {2, 3, 150, 100, false},   {4, 3, 150, 200, false},
        {8, 6, 150, 200, false},   {2, 1, 50, 100, false},    {7, 9, 225, 175, false},
        {13, 9, 90, 130, false},   {30, 20, 100, 150, false}, {100, 3, 3, 100, false},
        {6, 4, 100, 150, false},   {4, 6, 150, 100, false},   {51, 2, 2, 51, false},
        {32, 50, 250, 160, false}, {0, 0, 100, 100, true},    {0, 4, 100, 100, true},
        {13, 0, 100, 100, true},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ":" << c.y);
        // A new capture for each case keeps an earlier warning out of the exact comparison below.
        CapturedOutput out;
        Resolution r = aspectToResolution(c.x, c.y);
        EXPECT_EQ(r.horizontal, c.horizontal);
        EXPECT_EQ(r.vertical, c.vertical);
        EXPECT_EQ(out.text(), c.warns ? toCp932("アスペクト比がおかしい\n") : "");
    }
}

}  // namespace
