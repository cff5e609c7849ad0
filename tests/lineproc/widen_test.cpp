// Widening of pictures with wide or tall pixels: the mode chosen from the aspect,
// the widened width and its buffer, the columns of the inserted averages, the right
// edge, and the pictures that are converted unwidened.
#include "lineproc/widen.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/allocation.h"
#include "support/event_log.h"

namespace {

// What the line work held as the output aspect before the widening was set up;
// widening must change it to 1:1 and every other outcome must keep it.
constexpr int16_t kStartAspectX = 7, kStartAspectY = 5;

// A picture record of the width and aspect; nothing else of it is used.
void setPicture(PicImage& picture, int16_t width, int16_t aspectX, int16_t aspectY) {
    picture.width = width;
    picture.aspectX = aspectX;
    picture.aspectY = aspectY;
}

// The line work of the picture as it starts, its events told to the log, with an
// output aspect of its own so that a change to it shows.
LineProcessing linesFor(const PicImage& picture, EventLog& log) {
    LineProcessing lines;
    startLineProcessing(lines, picture);
    lines.events = log.sink();
    lines.outAspectX = kStartAspectX;
    lines.outAspectY = kStartAspectY;
    return lines;
}

// The line work starts by handing the lines on as the picture gives them: its width
// and aspect, its trace level and its sink, no widening and no dither.
TEST(LineProcessingStart, HandsTheLinesOnAsDecoded) {
    PicImage picture;
    setPicture(picture, 512, 13, 9);
    EventLog log;
    picture.events = log.sink();
    picture.traceLevel = 2;
    LineProcessing lines;
    startLineProcessing(lines, picture);
    EXPECT_EQ(lines.width, 512);
    EXPECT_EQ(lines.outWidth, 512);
    EXPECT_EQ(lines.outAspectX, 13);
    EXPECT_EQ(lines.outAspectY, 9);
    EXPECT_EQ(lines.widen, 0);
    EXPECT_EQ(lines.widenBuf, nullptr);
    EXPECT_EQ(lines.dither, 0);
    EXPECT_EQ(lines.ditherLine, nullptr);
    EXPECT_EQ(lines.traceLevel, 2);
    EXPECT_EQ(lines.events.context, &log);
    EXPECT_EQ(lines.events.take, picture.events.take);
}

// The allocation filter records the request it sees and grants or refuses it.
struct AllocationLog {
    bool refuse = false;
    std::vector<std::pair<uint16_t, uint16_t>> requests;
};
AllocationLog allocationLog;

bool recordAllocation(uint16_t count, uint16_t size) {
    allocationLog.requests.emplace_back(count, size);
    return !allocationLog.refuse;
}

class WidenSetup : public ::testing::Test {
protected:
    void SetUp() override {
        allocationLog = {};
        setAllocationFilter(recordAllocation);
    }
    void TearDown() override { setAllocationFilter(nullptr); }
};

struct ModeCase {
    int16_t aspectX, aspectY;
    int16_t width;
    int16_t divisor;
    int16_t widen;     // expected mode
    int16_t outWidth;  // expected output width
};

TEST_F(WidenSetup, ChoosesTheModeFromTheAspect) {
    const ModeCase cases[] = {
        {13, 9, 512, 3, 3, 683},      // X68K aspect (ratio 144) with -x
        {13, 9, 512, 4, 4, 640},      // the same with the factor of -98
        {32, 25, 512, 3, 3, 683},     // ratio 128
        {2, 1, 512, 3, 1, 1024},      // about 2:1: the factor becomes 1, the width doubles
        {1, 2, 512, 3, -1, 512},      // about 1:2: line repeat, nothing else changes
        {1, 1, 512, 3, 0, 512},       // square pixels
        {0, 0, 512, 3, 0, 512},       // no aspect at all
        {13, 0, 512, 3, 0, 512},      // no vertical aspect: no ratio
        {13, 9, 512, 0, 0, 512},      // widening not asked for
        {-3, -4, 512, 3, 0, 512},     // a negative pair gives ratio 75
        {5, 4, 512, 3, 3, 683},       // ratio 125: lowest of the widening band
        {3, 2, 512, 3, 3, 683},       // 150: highest of the widening band
        {9, 5, 512, 3, 1, 1024},      // 180: lowest of the doubling band
        {23, 10, 512, 3, 1, 1024},    // 230: highest of the doubling band
        {2, 5, 512, 3, -1, 512},      // 40: lowest of the repeat band
        {3, 5, 512, 3, -1, 512},      // 60: highest of the repeat band
        {31, 25, 512, 3, 0, 512},     // 124
        {1249, 1000, 512, 3, 0, 512}, // 124.9, truncated to 124
        {151, 100, 512, 3, 0, 512},   // 151
        {179, 100, 512, 3, 0, 512},   // 179
        {231, 100, 512, 3, 0, 512},   // 231
        {39, 100, 512, 3, 0, 512},    // 39
        {61, 100, 512, 3, 0, 512},    // 61
        {13, 9, 1, 3, 3, 2},          // one pixel: itself, then the repeated right edge
        {13, 9, 6, 3, 3, 8},          // a width that is a multiple of N: no rounding up
        {13, 9, 7, 5, 5, 9},          // rounded up
        {13, 9, 0, 3, 0, 0},          // no pixels: nothing to widen
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspectX << ':' << c.aspectY << " width " << c.width << " -x" << c.divisor);
        allocationLog.requests.clear();
        PicImage picture;
        setPicture(picture, c.width, c.aspectX, c.aspectY);
        EventLog log;
        LineProcessing lines = linesFor(picture, log);
        setupWidening(lines, picture, c.divisor);
        EXPECT_EQ(lines.widen, c.widen);
        EXPECT_EQ(lines.width, c.width);
        EXPECT_EQ(lines.outWidth, c.outWidth);
        EXPECT_EQ(picture.aspectX, c.aspectX);
        EXPECT_EQ(picture.aspectY, c.aspectY);
        EXPECT_TRUE(log.events().empty());
        if (c.widen > 0) {
            EXPECT_EQ(lines.outAspectX, 1);
            EXPECT_EQ(lines.outAspectY, 1);
            ASSERT_NE(lines.widenBuf, nullptr);
            // One buffer of W' + N + 1 pixel words, 4 bytes each as DOS counts them.
            std::vector<std::pair<uint16_t, uint16_t>> expected = {{c.outWidth + c.widen + 1, 4}};
            EXPECT_EQ(allocationLog.requests, expected);
        } else {
            EXPECT_EQ(lines.outAspectX, kStartAspectX);
            EXPECT_EQ(lines.outAspectY, kStartAspectY);
            EXPECT_EQ(lines.widenBuf, nullptr);
            EXPECT_TRUE(allocationLog.requests.empty());
        }
    }
}

struct UnwidenedCase {
    int16_t aspectX, aspectY;
    int16_t width;
    int16_t divisor;
    bool refuse;       // the allocation filter refuses every request
    int reportedCount; // the count in the noMemory event
};

// When the widened line cannot be held the picture goes on unwidened, after the
// noMemory event with the count of pixel words and their size.
TEST_F(WidenSetup, ConvertsUnwidenedWithoutItsBuffer) {
    const UnwidenedCase cases[] = {
        {13, 9, 512, 3, true, 687},      // memory has run out
        {2, 1, 16384, 1, false, 32770},  // more than 64 KB of pixel words
        {2, 1, 32767, 1, false, 65536},  // a count that 16 bits cannot hold
    };
    for (const UnwidenedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        allocationLog.refuse = c.refuse;
        PicImage picture;
        setPicture(picture, c.width, c.aspectX, c.aspectY);
        EventLog log;
        LineProcessing lines = linesFor(picture, log);
        setupWidening(lines, picture, c.divisor);
        ASSERT_EQ(log.kinds(), std::vector<Event>{Event::noMemory});
        EXPECT_EQ(log.events()[0].n[0], c.reportedCount);
        EXPECT_EQ(log.events()[0].n[1], 4);
        EXPECT_EQ(lines.widen, 0);
        EXPECT_EQ(lines.outWidth, c.width);
        EXPECT_EQ(lines.outAspectX, kStartAspectX);
        EXPECT_EQ(lines.outAspectY, kStartAspectY);
        EXPECT_EQ(lines.widenBuf, nullptr);
    }
}

// A distinct pixel for every input column and line, index byte included.
PixelWord inputPixel(int column, int seed) {
    return makePixel(static_cast<uint8_t>(column * 37 + seed), static_cast<uint8_t>(column * 91 + 5 * seed),
                     static_cast<uint8_t>(255 - column * 13 - seed), static_cast<uint8_t>(column + seed));
}

struct LineCase {
    int16_t aspectX, aspectY;
    int16_t width;
    int16_t divisor;
};

// Output position k of a widened line: groups of N input pixels each followed by
// the average of the group's last pixel and the next one; the last position repeats
// the last input pixel.
TEST(WidenLine, InsertsAveragesAfterEveryNPixels) {
    const LineCase cases[] = {
        {13, 9, 1, 3},       // one pixel: nothing inserted
        {2, 1, 2, 1},        // doubled: one average between the two
        {2, 1, 5, 3},        // doubled whatever -x says
        {13, 9, 3, 3},       // a single group: no average after the last pixel
        {13, 9, 6, 3},       // two groups, the second ends the line
        {13, 9, 7, 3},
        {13, 9, 10, 5},
        {13, 9, 512, 3},
        {13, 9, 512, 4},
        {13, 9, 10923, 5},   // W * (N + 1) is beyond 16 bits
        {13, 9, 50, 7},      // a factor without a loop of its own
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " -x" << c.divisor);
        PicImage picture;
        setPicture(picture, c.width, c.aspectX, c.aspectY);
        EventLog log;
        LineProcessing lines = linesFor(picture, log);
        setupWidening(lines, picture, c.divisor);
        const int n = lines.widen;
        ASSERT_GT(n, 0);
        const int outWidth = lines.outWidth;
        // A second line checks that nothing of the first is left in the buffer.
        for (int seed : {0, 1}) {
            std::vector<PixelWord> in(c.width);
            for (int j = 0; j < c.width; ++j) in[j] = inputPixel(j, seed);
            const PixelWord* out = widenLine(lines, in.data());
            ASSERT_EQ(out, lines.widenBuf.get());
            int averages = 0;
            for (int k = 0; k + 1 < outWidth; ++k) {
                int group = k / (n + 1), place = k % (n + 1);
                PixelWord expected = place < n ? in[group * n + place]
                                               : averagePixel(in[group * n + n - 1], in[group * n + n]);
                averages += place == n;
                ASSERT_EQ(out[k], expected) << "position " << k;
            }
            EXPECT_EQ(out[outWidth - 1], in[c.width - 1]);
            EXPECT_EQ(averages, (c.width - 1) / n);
        }
    }
}

struct AverageCase {
    PixelWord a, b, average;
};

TEST(WidenLine, AveragesEachColourAndKeepsTheLeftIndex) {
    const AverageCase cases[] = {
        {makePixel(255, 0, 0, 9), makePixel(0, 0, 255, 3), makePixel(127, 0, 127, 9)},
        {makePixel(255, 255, 255, 1), makePixel(255, 255, 255, 2), makePixel(255, 255, 255, 1)},  // 9-bit sums
        {makePixel(1, 3, 0, 0), makePixel(0, 0, 1, 200), makePixel(0, 1, 0, 0)},  // fractions dropped
        {makePixel(10, 20, 30, 255), makePixel(30, 40, 50, 0), makePixel(20, 30, 40, 255)},
    };
    for (const AverageCase& c : cases) EXPECT_EQ(averagePixel(c.a, c.b), c.average);
}

}  // namespace
