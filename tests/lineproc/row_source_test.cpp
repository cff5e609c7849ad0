// The row source: the rows that one decoded line gives (its halves for two pixels a
// code, the line repeat, the widening), the dither before every hand-over, the line
// numbers of -z once a row has been taken, the limits held at the open, and a source
// whose bytes come in pieces.
#include "lineproc/row_source.h"

#include <string>
#include <vector>

#include "base/byte_source.h"
#include "pic/pic_fixture.h"
#include "support/event_log.h"

namespace {

// A 24-bit picture of the width and height in one run: green, or for machine 1 in
// mode 2 (two pixels a code) the pair of indices 2 and 1.
std::string oneRunPicture(uint16_t width, uint16_t height, uint16_t typeWord = 0x0000) {
    BitWriter data;
    data.length(1);
    if ((typeWord & 0xFF) == 0x21) {
        data.bit(0);
        data.put(0x0201, 16);
    } else {
        data.newColour24(makePixel(0, 255, 0));
    }
    data.bit(0);
    data.length(static_cast<uint32_t>(width) * height);
    return picHeader("", typeWord, 24, width, height) + data.bytes();
}

// The dither test double writes a running count into the index byte; the rows keep
// that byte, so each row shows which dither call came before it.
int ditherCalls = 0;
void countingDither(LineProcessing&, PixelWord* line) {
    ++ditherCalls;
    line[0] = (line[0] & 0x00FFFFFF) | static_cast<PixelWord>(ditherCalls) << 24;
}

class Rows : public PicTestBase {
protected:
    // The rows of the bytes, opened with the program's sink at the trace level.
    OpenedRows openRows(const std::string& bytes, int traceLevel = 0, RowSourceOptions options = {}) {
        dir.write("rows.pic", bytes);
        options.open = openOptions(traceLevel);
        PicResult result = PicResult::ok;
        OpenedRows rows = openRowFile(dir.file("rows.pic").c_str(), options, result);
        EXPECT_EQ(result, PicResult::ok);
        return rows;
    }

    // Every row, with the address it came in, and the rows' result.
    static PicResult takeAll(RowSource& rows, LineSink& sink) {
        sink.width = rowWidth(rows);
        PicResult result = PicResult::ok;
        while (const PixelWord* row = nextRow(rows, result)) LineSink::take(&sink, row);
        return result;
    }
};

TEST_F(Rows, RepeatsEveryLineAndDithersEachTime) {
    struct Case {
        uint16_t typeWord;
        size_t rowsPerLine;
    };
    // Two pixels a code give two rows a line, each handed on twice.
    const Case cases[] = {{0x0000, 2}, {0x0021, 4}, {0x0121, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.typeWord);
        // The line numbers of -z come with the picture's trace level.
        OpenedRows rows = openRows(oneRunPicture(2, 2, c.typeWord), 1);
        ASSERT_TRUE(rows);
        rows.rows.lines.widen = -1;
        rows.rows.lines.dither = 3;
        rows.rows.lines.ditherLine = countingDither;
        EXPECT_EQ(rowCount(rows.rows), static_cast<int32_t>(2 * c.rowsPerLine));
        ditherCalls = 0;
        LineSink sink;
        EXPECT_EQ(takeAll(rows.rows, sink), PicResult::ok);
        ASSERT_EQ(sink.lines.size(), 2 * c.rowsPerLine);
        EXPECT_EQ(ditherCalls, static_cast<int>(sink.lines.size()));
        std::string trace;
        for (size_t i = 0; i < sink.lines.size(); ++i) {
            EXPECT_EQ(indexOf(sink.lines[i][0]), i + 1) << "a dither call before each row";
            trace += '[';
            trace += std::to_string(i / c.rowsPerLine);
            trace += "]\r";
        }
        EXPECT_EQ(printed(), trace);
        if (c.rowsPerLine == 4) {
            // First half twice, then the second half twice.
            EXPECT_EQ(sink.addresses[0], sink.addresses[1]);
            EXPECT_EQ(sink.addresses[2], sink.addresses[3]);
            EXPECT_EQ(sink.addresses[2], sink.addresses[0] + 2);
        }
        output->clear();
    }
}

TEST_F(Rows, WidensEveryRow) {
    // Machine 0 at 24 bits has 13:9 pixels: a divisor of 1 doubles the width.
    OpenedRows rows = openRows(oneRunPicture(3, 2));
    ASSERT_TRUE(rows);
    EXPECT_EQ(setRowWidening(rows.rows, 1), PicResult::ok);
    EXPECT_EQ(rowWidth(rows.rows), 6);
    EXPECT_EQ(rows.rows.lines.outAspectX, 1);
    EXPECT_EQ(rows.rows.lines.outAspectY, 1);
    LineSink sink;
    EXPECT_EQ(takeAll(rows.rows, sink), PicResult::ok);
    ASSERT_EQ(sink.addresses.size(), 2u);
    for (const PixelWord* line : sink.addresses) EXPECT_EQ(line, rows.rows.lines.widenBuf.get());
    for (const auto& line : sink.lines) EXPECT_EQ(line, std::vector<PixelWord>(6, makePixel(0, 255, 0)));

    // Setting it again starts from the rows as decoded, with the aspect of the open
    // (not one set on the picture since).
    OpenedRows again = openRows(oneRunPicture(3, 2));
    ASSERT_TRUE(again);
    EXPECT_EQ(setRowWidening(again.rows, 1), PicResult::ok);
    again->aspectX = 1;
    again->aspectY = 2;
    EXPECT_EQ(setRowWidening(again.rows, 3), PicResult::ok);
    EXPECT_EQ(rowWidth(again.rows), 3);
    EXPECT_EQ(rowCount(again.rows), 4) << "1:2 pixels: each line twice";
    EXPECT_EQ(again.rows.lines.outAspectX, 13);
    EXPECT_EQ(again.rows.lines.outAspectY, 9);
}

TEST_F(Rows, TellsALineNumberOnceItsRowHasBeenTaken) {
    // At level 2 each line number comes after its row, between the decoder's trace of
    // that line and of the next; a row that is never followed by another call (the
    // writer refused it) is not told.
    BitWriter data;
    data.length(1);
    data.newColour24(makePixel(255, 0, 0));  // the first colour, whose chain goes one step down
    data.bit(1);
    data.code("10 000");
    data.length(4);
    data.newColour24(makePixel(0, 0, 255));  // the second, on pixel (0,1), which the chain overrides
    data.bit(0);
    data.length(4);
    OpenedRows rows = openRows(picHeader("", 0x0000, 24, 4, 2) + data.bytes(), 2);
    ASSERT_TRUE(rows);
    PicResult result = PicResult::ok;
    ASSERT_TRUE(nextRow(rows.rows, result));
    ASSERT_TRUE(nextRow(rows.rows, result));
    EXPECT_EQ(printed(),
              "P24[0000ff]\n"
              "-(0,1)"
              "\nchainLine 1\n"
              "col=0000ff\nlen=4\n"
              "[0]\n"                  // line 0 taken
              "P24[ff0000]\n"
              "col=ff0000\nlen=4\n"
              "q[0000ff] (0,1)\n");
    EXPECT_FALSE(nextRow(rows.rows, result));
    EXPECT_EQ(result, PicResult::ok);
    EXPECT_TRUE(printed().ends_with("q[0000ff] (0,1)\n[1]\n"));
}

TEST_F(Rows, LimitsRefuseAPictureBeforeItsDecodingIsMade) {
    // 100 x 60, 24 bits: 6000 pixels, and a code map of 60 rows of 58 bytes.
    struct Case {
        const char* what;
        uint64_t maxPixels, maxMemory;
        int16_t widening;          // divisor set after the open, 0 for none
        PicResult opened, widened;
    };
    const Case cases[] = {
        {"no limits", 0, 0, 1, PicResult::ok, PicResult::ok},
        {"exactly the pixels", 6000, 0, 0, PicResult::ok, PicResult::ok},
        {"one pixel fewer", 5999, 0, 0, PicResult::overLimit, PicResult::ok},
        {"the pixels, then widened to twice the width", 6000, 0, 1, PicResult::ok, PicResult::overLimit},
        {"a little memory", 0, 4096, 0, PicResult::overLimit, PicResult::ok},
        {"memory enough", 0, 1 << 20, 1, PicResult::ok, PicResult::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("big.pic", oneRunPicture(100, 60));
        RowSourceOptions options;
        options.open = openOptions();
        options.maxPixels = c.maxPixels;
        options.maxMemory = c.maxMemory;
        PicResult result = PicResult::ok;
        OpenedRows rows = openRowFile(dir.file("big.pic").c_str(), options, result);
        EXPECT_EQ(result, c.opened);
        EXPECT_EQ(static_cast<bool>(rows), c.opened == PicResult::ok);
        EXPECT_EQ(printed(), "") << "a limit is no message of the program's";
        if (!rows) continue;
        EXPECT_LE(rowSourceMemory(rows.rows), c.maxMemory == 0 ? UINT64_MAX : c.maxMemory);
        if (c.widening == 0) continue;
        EXPECT_EQ(setRowWidening(rows.rows, c.widening), c.widened);
        EXPECT_EQ(rowWidth(rows.rows), c.widened == PicResult::ok ? 200 : 100);
        LineSink sink;
        EXPECT_EQ(takeAll(rows.rows, sink), PicResult::ok);
        EXPECT_EQ(sink.lines.size(), 60u);
    }
}

}  // namespace
