// The line hooks between the decoder and the writer: the line repeat and the
// widening, the dither before every hand-over, the line numbers of -z after each
// one, the two halves of a two-pixels-per-code line, and a target that refuses a
// line.
#include "lineproc/line_hooks.h"

#include <string>
#include <vector>

#include "pic/pic_fixture.h"
#include "support/event_log.h"

namespace {

// A 24-bit picture of the width and height in one run: green, or with type word
// 0x0021 (two pixels a code) the pair of indices 2 and 1.
std::string oneRunPicture(uint16_t width, uint16_t height, uint16_t typeWord = 0x0000) {
    BitWriter data;
    data.length(1);
    if (typeWord == 0x0021) {
        data.bit(0);
        data.put(0x0201, 16);
    } else {
        data.newColour24(makePixel(0, 255, 0));
    }
    data.bit(0);
    data.length(static_cast<uint32_t>(width) * height);
    return picHeader("", typeWord, 24, width, height) + data.bytes();
}

// The dither test double writes a running count into the index byte; the target
// records that byte, so each written line shows which dither call came before it.
int ditherCalls = 0;
void countingDither(LineProcessing&, PixelWord* line) {
    ++ditherCalls;
    line[0] = (line[0] & 0x00FFFFFF) | static_cast<PixelWord>(ditherCalls) << 24;
}

// A target that takes lines until it has taken `room` of them and refuses the next.
struct RefusingTarget {
    int room = 0;
    int offered = 0;

    static bool write(void* context, const PixelWord*) {
        RefusingTarget& target = *static_cast<RefusingTarget*>(context);
        ++target.offered;
        return target.offered <= target.room;
    }
};

class LineHooks : public PicTestBase {
protected:
    // The line work of the picture as the program starts it, handing on to the sink.
    static LineProcessing linesOf(const PicImage& picture, LineSink& sink) {
        LineProcessing lines;
        startLineProcessing(lines, picture);
        sink.width = lines.outWidth;
        return lines;
    }
};

TEST_F(LineHooks, RepeatsEveryLineAndDithersEachTime) {
    struct Case {
        uint16_t typeWord;
        size_t writesPerLine;
    };
    const Case cases[] = {{0x0000, 2}, {0x0021, 4}};
    for (const Case& c : cases) {
        // The line numbers of -z come with the picture's trace level.
        auto picture = open(oneRunPicture(2, 2, c.typeWord), "test.pic", 1);
        ASSERT_TRUE(picture);
        LineSink sink;
        LineProcessing lines = linesOf(*picture, sink);
        lines.widen = -1;
        lines.dither = 3;
        lines.ditherLine = countingDither;
        ditherCalls = 0;
        EXPECT_EQ(runPicture(*picture, lines, LineTarget{&sink, LineSink::write}), PicResult::ok);
        ASSERT_EQ(sink.lines.size(), 2 * c.writesPerLine);
        EXPECT_EQ(ditherCalls, static_cast<int>(sink.lines.size()));
        std::string trace;
        for (size_t i = 0; i < sink.lines.size(); ++i) {
            EXPECT_EQ(indexOf(sink.lines[i][0]), i + 1) << "a dither call before each write";
            trace += '[';
            trace += std::to_string(i / c.writesPerLine);
            trace += "]\r";
        }
        EXPECT_EQ(printed(), trace);
        if (c.typeWord == 0x0021) {
            // First half twice, then the second half twice.
            EXPECT_EQ(sink.addresses[0], sink.addresses[1]);
            EXPECT_EQ(sink.addresses[2], sink.addresses[3]);
            EXPECT_EQ(sink.addresses[2], sink.addresses[0] + 2);
        }
        output->clear();
    }
}

TEST_F(LineHooks, HandsOnTheWidenedLine) {
    auto picture = open(oneRunPicture(3, 2));
    ASSERT_TRUE(picture);
    LineSink sink;
    LineProcessing lines = linesOf(*picture, sink);
    lines.widen = 1;
    lines.outWidth = 6;
    lines.widenBuf.reset(new PixelWord[8]());
    sink.width = lines.outWidth;
    EXPECT_EQ(runPicture(*picture, lines, LineTarget{&sink, LineSink::write}), PicResult::ok);
    ASSERT_EQ(sink.addresses.size(), 2u);
    for (const PixelWord* line : sink.addresses) EXPECT_EQ(line, lines.widenBuf.get());
    for (const auto& line : sink.lines) EXPECT_EQ(line, std::vector<PixelWord>(6, makePixel(0, 255, 0)));
}

TEST_F(LineHooks, TellsTheLineNumberAfterEachWriteAtItsTraceLevel) {
    // passLine alone, at the line work's own trace level: each write is followed by
    // the number of the decoded line it came from.
    struct Case {
        int traceLevel;
        int16_t widen;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {0, 0, {}},
        {0, -1, {}},
        {1, 0, {Event::lineCount}},
        {1, -1, {Event::lineCount, Event::lineCount}},
        {2, 0, {Event::lineCountTrace}},
        {2, -1, {Event::lineCountTrace, Event::lineCountTrace}},
    };
    PixelWord line[2] = {makePixel(1, 2, 3), makePixel(4, 5, 6)};
    for (const Case& c : cases) {
        EventLog log;
        LineProcessing lines;
        lines.width = lines.outWidth = 2;
        lines.widen = c.widen;
        lines.traceLevel = c.traceLevel;
        lines.events = log.sink();
        LineSink sink;
        sink.width = 2;
        EXPECT_TRUE(passLine(lines, line, 7, LineTarget{&sink, LineSink::write})) << c.traceLevel;
        EXPECT_EQ(sink.lines.size(), c.widen < 0 ? 2u : 1u) << c.traceLevel;
        EXPECT_EQ(log.kinds(), c.events) << c.traceLevel << " " << c.widen;
        for (const LoggedEvent& e : log.events()) EXPECT_EQ(e.n[0], 7);
    }
}

TEST_F(LineHooks, TellsTheLineNumbersAmongTheDecodersTrace) {
    // At level 2 each line number comes right after its line, between the decoder's
    // trace of that line and of the next.
    BitWriter data;
    data.length(1);
    data.newColour24(makePixel(255, 0, 0));  // the first colour, whose chain goes one step down
    data.bit(1);
    data.code("10 000");
    data.length(4);
    data.newColour24(makePixel(0, 0, 255));  // the second, on pixel (0,1), which the chain overrides
    data.bit(0);
    data.length(4);
    auto picture = open(picHeader("", 0x0000, 24, 4, 2) + data.bytes(), "test.pic", 2);
    ASSERT_TRUE(picture);
    LineSink sink;
    LineProcessing lines = linesOf(*picture, sink);
    EXPECT_EQ(runPicture(*picture, lines, LineTarget{&sink, LineSink::write}), PicResult::ok);
    EXPECT_EQ(printed(),
              "P24[0000ff]\n"
              "-(0,1)"
              "\nchainLine 1\n"
              "col=0000ff\nlen=4\n"
              "[0]\n"                  // line 0 handed on
              "P24[ff0000]\n"
              "col=ff0000\nlen=4\n"
              "q[0000ff] (0,1)\n"
              "[1]\n");
}

TEST_F(LineHooks, StopsAtTheLineTheTargetRefuses) {
    // Three lines, each handed on twice (line repeat) or as two halves: the target
    // refuses one write, after which nothing more is written, told or decoded.
    struct Case {
        const char* what;
        uint16_t typeWord;
        int16_t widen;
        int room;
        int16_t decodedLines;  // lines the decoder had made when it stopped
        const char* trace;
    };
    const Case cases[] = {
        {"the first write", 0x0000, 0, 0, 1, ""},
        {"the second line", 0x0000, 0, 1, 2, "[0]\r"},
        {"a repeat", 0x0000, -1, 3, 2, "[0]\r[0]\r[1]\r"},
        {"a second half", 0x0021, 0, 1, 1, "[0]\r"},
    };
    for (const Case& c : cases) {
        output->clear();
        auto picture = open(oneRunPicture(2, 3, c.typeWord), "test.pic", 1);
        ASSERT_TRUE(picture) << c.what;
        LineProcessing lines;
        startLineProcessing(lines, *picture);
        lines.widen = c.widen;
        RefusingTarget target;
        target.room = c.room;
        EXPECT_EQ(runPicture(*picture, lines, LineTarget{&target, RefusingTarget::write}), PicResult::refused)
            << c.what;
        EXPECT_EQ(target.offered, c.room + 1) << c.what;
        EXPECT_EQ(picture->decoder.walk.y, c.decodedLines) << c.what;
        EXPECT_EQ(printed(), c.trace) << c.what;
    }
}

}  // namespace
