// The bit reader: bit order, fixed-width numbers, the run-length code, the
// end-of-file rule with its allowance of reads past the end, a source that waits
// (the mark and the return to it) and one that fails.
#include "pic/bit_reader.h"

#include <algorithm>
#include <cstring>

#include "pic/pic_fixture.h"
#include "support/event_log.h"

namespace {

class PicBitReader : public PicTestBase {
protected:
    // A 16-bit machine-0 picture carries no palette, so the data follows the header.
    OpenedPicture openWithData(const std::string& data, const std::string& name = "bits.pic") {
        return open(picHeader("", 0x0000, 16, 1, 1) + data, name);
    }
};

TEST_F(PicBitReader, HandsOutBitsMostSignificantFirst) {
    auto picture = openWithData("\xA5\x0F\xA5\x0F");
    ASSERT_TRUE(picture);
    const int expected[16] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int bit : expected) EXPECT_EQ(getBit(picture->in), bit);
    EXPECT_EQ(getBits(picture->in, 12), 0xA50u);
    EXPECT_EQ(getBits(picture->in, 0), 0u);   // reads nothing
    EXPECT_EQ(getBits(picture->in, -3), 0u);  // reads nothing
    EXPECT_EQ(getBits(picture->in, 4), 0xFu);
}

TEST_F(PicBitReader, KeepsTheLast32BitsOfALongerField) {
    auto picture = openWithData("\x01\x12\x34\x56\x78");
    ASSERT_TRUE(picture);
    EXPECT_EQ(getBits(picture->in, 40), 0x12345678u);
}

TEST_F(PicBitReader, ReadsBigEndianWords) {
    auto picture = openWithData("\x02\x80\xFF\xFE");
    ASSERT_TRUE(picture);
    EXPECT_EQ(getWord(picture->in), 640);
    EXPECT_EQ(getWord(picture->in), 0xFFFE);
}

TEST_F(PicBitReader, DecodesTheRunLengthCode) {
    struct Case {
        const char* bits;
        uint32_t value;
    };
    const Case cases[] = {
        {"00", 1},       {"01", 2},          {"1000", 3},       {"1011", 6},
        {"110000", 7},   {"110111", 14},     {"1110 0000", 15}, {"1110 1111", 30},
        // 31 one bits give 32 value bits; 2^32 - 1 wraps, so the value 1 gives 0.
        {"1111111111111111111111111111111 0 00000000000000000000000000000001", 0},
    };
    for (const Case& c : cases) {
        BitWriter data;
        data.code(c.bits);
        data.code("1010");  // a marker after the code
        auto picture = openWithData(data.bytes());
        ASSERT_TRUE(picture);
        EXPECT_EQ(getLength(picture->in), c.value) << c.bits;
        EXPECT_EQ(getBits(picture->in, 4), 0xAu) << c.bits;
    }
}

TEST_F(PicBitReader, RunLengthCodeCoversEveryValue) {
    // Every value from 1 on, and the ends of each code width, come back as written.
    BitWriter data;
    std::vector<uint32_t> values;
    for (uint32_t v = 1; v <= 600; ++v) values.push_back(v);
    for (int b = 10; b < 32; ++b) {
        values.push_back((uint32_t{1} << b) - 1);
        values.push_back((uint32_t{1} << b) - 2);
    }
    values.push_back(0xFFFFFFFEu);
    for (uint32_t v : values) data.length(v);
    auto picture = openWithData(data.bytes());
    ASSERT_TRUE(picture);
    for (uint32_t v : values) ASSERT_EQ(getLength(picture->in), v);
    EXPECT_EQ(picture->in.overruns, 0);
}

TEST_F(PicBitReader, AllowedOverrunSuppliesZerosAndTheNextFailsTheReader) {
    const std::string message = toCp932("ファイルサイズ以上に読込もうとした...？！\n");
    auto first = openWithData("\xFF", "first.pic");
    ASSERT_TRUE(first);
    EXPECT_EQ(getBits(first->in, 8), 0xFFu);
    EXPECT_EQ(first->in.overruns, 0);
    EXPECT_EQ(getBits(first->in, 32), 0u);  // the four zero bytes
    EXPECT_EQ(first->in.overruns, 1);
    EXPECT_FALSE(first->in.failed);
    EXPECT_EQ(printed(), message);
    // The overrun after the allowed one is told once, fails the reader, and from then
    // on only zeros come, without a word.
    EXPECT_EQ(getBit(first->in), 0);
    EXPECT_TRUE(first->in.failed);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(getBits(first->in, 32), 0u);
    EXPECT_EQ(printed(), message + message);

    // A reader allowed no overrun (the program's rule after the first one of its run)
    // fails at its first.
    dir.write("second.pic", picHeader("", 0x0000, 16, 1, 1));
    PicOpenOptions none = openOptions();
    none.overrunsAllowed = 0;
    PicResult result = PicResult::ok;
    auto second = openPicFile(dir.file("second.pic").c_str(), none, result);
    ASSERT_TRUE(second);
    output->clear();
    EXPECT_EQ(getByte(second->in), 0);
    EXPECT_TRUE(second->in.failed);
    EXPECT_EQ(printed(), message);
}

TEST_F(PicBitReader, RefillsAcrossTheBufferBoundary) {
    // More data than one buffer holds: the bytes come out in order across refills.
    std::string data;
    for (int i = 0; i < 30000; ++i) data.push_back(static_cast<char>(i * 7));
    auto picture = openWithData(data);
    ASSERT_TRUE(picture);
    for (int i = 0; i < 30000; ++i) ASSERT_EQ(getBits(picture->in, 8), static_cast<uint8_t>(i * 7)) << i;
    EXPECT_EQ(picture->in.overruns, 0);
}

// Bytes of a string handed over as they come: at most `come` of them so far, then
// the source waits; with `failAt`, the source fails there instead.
struct ComingBytes {
    std::string data;
    std::size_t at = 0;
    std::size_t come = 0;
    std::size_t failAt = std::string::npos;
};

std::ptrdiff_t readComing(void* user, void* buffer, std::size_t size) {
    ComingBytes& bytes = *static_cast<ComingBytes*>(user);
    if (bytes.at == bytes.failAt) return kSourceFailed;
    const std::size_t end = std::min({bytes.come, bytes.failAt, bytes.data.size()});
    if (bytes.at == end) return end < bytes.data.size() ? kSourceWaiting : 0;
    const std::size_t n = std::min(size, end - bytes.at);
    std::memcpy(buffer, bytes.data.data() + bytes.at, n);
    bytes.at += n;
    return static_cast<std::ptrdiff_t>(n);
}

uint8_t patternByte(std::size_t i) { return static_cast<uint8_t>(i * 7 + i / 251); }

// Reading back from a mark after the source waited gives the bytes after the mark
// again and then the new ones, across refills and with marks far behind the buffer.
TEST(PicBitReaderWaiting, ReturnsToTheMarkAndReadsOnWhenMoreHasCome) {
    for (std::size_t piece : {std::size_t{13}, std::size_t{7000}, std::size_t{40000}}) {
        for (std::size_t markEvery : {std::size_t{300}, std::size_t{30000}}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + ", a mark every " + std::to_string(markEvery));
            ComingBytes bytes;
            for (std::size_t i = 0; i < 70000; ++i) bytes.data.push_back(static_cast<char>(patternByte(i)));
            BitReader in;
            in.source = ByteSource{readComing, &bytes, true};
            ASSERT_TRUE(startReader(in, 24576));
            std::size_t next = 0, markedAt = 0, returns = 0;
            uint64_t mark = markReader(in);
            while (next < bytes.data.size()) {
                const uint8_t byte = getByte(in);
                if (in.waiting) {
                    ASSERT_TRUE(returnToMark(in, mark));
                    ASSERT_FALSE(in.waiting);
                    ASSERT_LT(bytes.come, bytes.data.size()) << "waiting after every byte had come";
                    bytes.come += piece;
                    next = markedAt;
                    ++returns;
                    continue;
                }
                ASSERT_EQ(byte, patternByte(next)) << "byte " << next;
                if (++next % markEvery == 0) {
                    mark = markReader(in);
                    markedAt = next;
                }
            }
            EXPECT_GT(returns, 0u);
            EXPECT_EQ(in.overruns, 0);
            EXPECT_EQ(getByte(in), 0) << "the end supplies zeros";
            EXPECT_EQ(in.overruns, 1);
        }
    }
}

// A source that fails is told once and ends the data there: the bytes before it
// come out, zeros after them.
TEST(PicBitReaderWaiting, ASourceThatFailsEndsTheData) {
    ComingBytes bytes;
    for (std::size_t i = 0; i < 100; ++i) bytes.data.push_back(static_cast<char>(patternByte(i)));
    bytes.come = bytes.data.size();
    bytes.failAt = 60;
    EventLog log;
    BitReader in;
    in.source = ByteSource{readComing, &bytes, false};
    in.events = log.sink();
    ASSERT_TRUE(startReader(in, 2048));
    for (std::size_t i = 0; i < 60; ++i) ASSERT_EQ(getByte(in), patternByte(i)) << i;
    EXPECT_TRUE(in.readFailed);
    EXPECT_EQ(getByte(in), 0);
    EXPECT_EQ(getByte(in), 0);
    // The error once, then the read past the end that the zeros make.
    EXPECT_EQ(log.kinds(), (std::vector<Event>{Event::readError, Event::readPastEnd}));
}

}  // namespace
