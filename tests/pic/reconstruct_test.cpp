// Picture reconstruction: change points, runs and chains, the code map, the split of
// two pixels per code, the trace, memory shortage and files that end early, line by
// line and for the whole picture. What happens to the lines afterwards (widening,
// repeat, dither, the line numbers of -z) is tested with the row source
// (tests/lineproc/row_source_test.cpp).
#include "pic/reconstruct.h"

#include <cstdlib>
#include <map>

#include "pic/chains.h"
#include "pic/colour_readers.h"
#include "pic/pic_fixture.h"

namespace {

// Colours of the test pictures by letter; '.' is colour 0.
const std::map<char, PixelWord> kColours = {
    {'.', 0}, {'R', makePixel(255, 0, 0)}, {'G', makePixel(0, 255, 0)},
    {'B', makePixel(0, 0, 255)}, {'W', makePixel(255, 255, 255)},
};

struct ChangePoint {
    char colour;        // a new 24-bit colour, by letter
    const char* chain;  // chain steps with the end code; empty: chain flag 0
    uint32_t length;    // distance to the next change point
};

// The data of a 24-bit picture: the first length, then colour, chain flag, chain
// and length for each change point.
std::string data24(const std::vector<ChangePoint>& points, uint32_t firstLength = 1) {
    BitWriter data;
    data.length(firstLength);
    for (const ChangePoint& p : points) {
        data.newColour24(kColours.at(p.colour));
        bool chained = p.chain[0] != '\0';
        data.bit(chained);
        if (chained) data.code(p.chain);
        data.length(p.length);
    }
    return data.bytes();
}

std::vector<std::string> rowsOf(const LineSink& sink) {
    std::vector<std::string> rows;
    for (const auto& line : sink.lines) {
        std::string row;
        for (PixelWord p : line) {
            char letter = '?';
            for (const auto& [c, colour] : kColours) {
                if (colour == p) letter = c;
            }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

class PicDecode : public PicTestBase {
protected:
    OpenedPicture open24(uint16_t width, uint16_t height, const std::vector<ChangePoint>& points,
                                     uint32_t firstLength = 1, const std::string& name = "test.pic",
                                     int traceLevel = 0) {
        return open(picHeader("", 0x0000, 24, width, height) + data24(points, firstLength), name, traceLevel);
    }
};

TEST_F(PicDecode, FollowsRunsAndChains) {
    struct Case {
        const char* what;
        uint16_t width, height;
        uint32_t firstLength;
        std::vector<ChangePoint> points;
        std::vector<std::string> rows;
        const char* message;
    };
    const Case cases[] = {
        {"a chained pixel overrides the change point on it", 4, 2, 1,
         {{'R', "10 000", 4}, {'B', "", 4}}, {"RRRR", "RRRR"}, ""},
        {"a change point right after the chained pixel", 4, 2, 1,
         {{'R', "10 000", 4}, {'B', "", 1}, {'G', "", 3}}, {"RRRR", "RGGG"}, ""},
        {"a step to the right copies the pixel to its left", 8, 2, 1,
         {{'R', "", 5}, {'B', "11 000", 3}, {'G', "", 8}}, {"RRRRRBBB", "GGGGGGBB"}, ""},
        {"runs go on across lines", 2, 3, 1, {{'R', "", 1}, {'B', "", 5}}, {"RB", "BB", "BB"}, ""},
        {"two-pixel steps", 6, 3, 1,
         {{'R', "", 2}, {'B', "0011 0010 000", 1}, {'G', "", 9}, {'W', "", 6}},
         {"RRBGGG", "GGGGBB", "WWBBBB"}, ""},
        {"a later chain through a pixel wins", 3, 2, 1,
         {{'R', "11 000", 1}, {'G', "", 1}, {'B', "01 000", 1}, {'W', "", 3}}, {"RGB", "WBB"}, ""},
        {"odd width: the last pixel is chained", 5, 2, 1,
         {{'R', "", 4}, {'B', "10 000", 1}, {'G', "", 5}}, {"RRRRB", "GGGGB"}, ""},
        {"a chain below the last line is read to its end", 2, 1, 1,
         {{'R', "10 10 11 01 0011 000", 1}, {'B', "", 1}}, {"RB"}, ""},
        {"a step off the left edge leaves no mark", 3, 3, 1,
         {{'R', "01 11 000", 3}, {'B', "", 6}}, {"RRR", "BBB", "BBB"}, ""},
        {"a source right of the line is ignored", 3, 3, 1,
         {{'R', "", 2}, {'B', "11 01 000", 4}, {'G', "", 3}}, {"RRB", "BBB", "GGG"}, ""},
        {"a first length other than 1 gives colour 0", 4, 1, 3,
         {{'R', "", 2}}, {"..RR"}, "一番最初の'次の変化点までの長さ'が1でない(3)\n"},
    };
    for (const Case& c : cases) {
        output->clear();
        auto picture = open24(c.width, c.height, c.points, c.firstLength);
        ASSERT_TRUE(picture) << c.what;
        LineSink sink;
        EXPECT_EQ(decode(*picture, sink), PicResult::ok) << c.what;
        EXPECT_EQ(rowsOf(sink), c.rows) << c.what;
        EXPECT_EQ(printed(), toCp932(c.message)) << c.what;
        EXPECT_EQ(picture->in.overruns, 0) << c.what;
        EXPECT_FALSE(picture->decoder.codeMap.rows) << "decoding releases its buffers";
        EXPECT_FALSE(picture->decoder.cache);
        EXPECT_FALSE(picture->decoder.lineBuf[0]);
    }
}

TEST_F(PicDecode, GivesOneLineAtATime) {
    // Each call walks one line further and gives it, built in the buffer of its
    // parity; after the last line nothing more comes, however often it is asked.
    auto picture = open24(6, 3, {{'R', "", 2}, {'B', "0011 0010 000", 1}, {'G', "", 9}, {'W', "", 6}});
    ASSERT_TRUE(picture);
    const std::vector<std::string> rows = {"RRBGGG", "GGGGBB", "WWBBBB"};
    const PixelWord* previous = nullptr;
    for (int y = 0; y < 3; ++y) {
        PicResult result = PicResult::refused;
        const PixelWord* line = decodeNextLine(*picture, result);
        ASSERT_NE(line, nullptr) << y;
        EXPECT_EQ(result, PicResult::ok) << y;
        EXPECT_EQ(picture->decoder.walk.y, y + 1);
        EXPECT_NE(line, previous) << "the line above stays as it was";
        LineSink sink;
        sink.width = 6;
        LineSink::take(&sink, line);
        EXPECT_EQ(rowsOf(sink), std::vector<std::string>{rows[y]}) << y;
        previous = line;
    }
    for (int again = 0; again < 2; ++again) {
        PicResult result = PicResult::refused;
        EXPECT_EQ(decodeNextLine(*picture, result), nullptr);
        EXPECT_EQ(result, PicResult::ok);
    }
    EXPECT_FALSE(picture->decoder.codeMap.rows) << "the last line releases the buffers";
    EXPECT_EQ(printed(), "");
}

TEST_F(PicDecode, CodeMapKeepsTwoCodesAByte) {
    // Width 5: rows of three bytes, pixel 4 in the high half of byte 2.
    PicImage picture;
    picture.width = 5;
    picture.height = picture.lines = 2;
    picture.decoder.codeMap.rows = allocateBlock<uint8_t*>(nullptr, 2);
    for (int y = 0; y < 2; ++y) picture.decoder.codeMap.rows[y] = static_cast<uint8_t*>(allocateZeroed(nullptr, 3));
    picture.decoder.codeMap.made = 2;
    struct Step {
        int x, y, code;
        int byte;
        uint8_t value;  // the byte afterwards
    };
    const Step steps[] = {
        {4, 0, 6, 2, 0x60}, {3, 0, 3, 1, 0x03}, {2, 0, 5, 1, 0x53}, {3, 0, 2, 1, 0x52},
        {0, 1, 4, 0, 0x40}, {1, 1, 6, 0, 0x46}, {0, 1, 0, 0, 0x06},
        {5, 0, 4, 2, 0x60}, {-1, 1, 4, 0, 0x06}, {0, 2, 4, 0, 0x06},  // outside: nothing changes
    };
    for (const Step& s : steps) {
        setCode(picture, s.x, s.y, s.code);
        int row = s.y >= 0 && s.y < 2 ? s.y : 1;
        EXPECT_EQ(picture.decoder.codeMap.rows[row][s.byte], s.value) << s.x << "," << s.y;
        if (s.x >= 0 && s.x < 5 && s.y >= 0 && s.y < 2) {
            EXPECT_EQ(getCode(picture, s.x, s.y), s.code);
        }
    }
    EXPECT_EQ(getCode(picture, 4, 0), 6);
    EXPECT_EQ(getCode(picture, 5, 0), 0);
    EXPECT_EQ(getCode(picture, 0, -1), 0);
}

TEST_F(PicDecode, SplitsTwoPixelsPerCodeWhateverTheHighByteOfTheTypeWord) {
    // Machine 1 in mode 2 reads two palette indices a code; the high byte of the type
    // word changes nothing of that.
    for (uint16_t typeWord : {0x0021, 0x0121, 0xFF21}) {
        BitWriter data;
        data.length(1);
        for (uint16_t code : {0x0201, 0x0403, 0x0605, 0x0807}) {
            data.bit(0);
            data.put(code, 16);
            data.bit(0);
            data.length(1);
        }
        auto picture = open(picHeader("", typeWord, 16, 4, 1) + data.bytes());
        ASSERT_TRUE(picture);
        LineSink sink;
        EXPECT_EQ(decode(*picture, sink), PicResult::ok);
        auto palette = build256Palette(nullptr, EventSink{});
        ASSERT_EQ(sink.lines.size(), 2u) << std::hex << typeWord;
        for (int line = 0; line < 2; ++line) {
            for (int i = 0; i < 4; ++i) {
                uint8_t index = static_cast<uint8_t>(4 * line + i + 1);
                const uint8_t* entry = palette.get() + 3 * index;
                EXPECT_EQ(sink.lines[line][i], makePixel(entry[0], entry[1], entry[2], index)) << line << "," << i;
            }
        }
    }
}

TEST_F(PicDecode, TracesTheDecodingAtLevelTwo) {
    // The picture's own trace level, whatever the other pictures of the run have.
    auto quiet = open24(4, 2, {{'R', "10 000", 4}, {'B', "", 4}}, 1, "quiet.pic");
    auto picture = open24(4, 2, {{'R', "10 000", 4}, {'B', "", 4}}, 1, "traced.pic", 2);
    ASSERT_TRUE(quiet);
    ASSERT_TRUE(picture);
    LineSink sink;
    EXPECT_EQ(decode(*quiet, sink), PicResult::ok);
    EXPECT_EQ(printed(), "");
    // The decoder tells no line numbers: those come from the line hooks, after each
    // line is handed on.
    EXPECT_EQ(decode(*picture, sink), PicResult::ok);
    EXPECT_EQ(printed(),
              "P24[0000ff]\n"          // the first colour
              "-(0,1)"                 // its chain: one step down
              "\nchainLine 1\n"
              "col=0000ff\nlen=4\n"
              "P24[ff0000]\n"          // the second colour, on pixel (0,1)
              "col=ff0000\nlen=4\n"
              "q[0000ff] (0,1)\n");    // which the chain overrides
}

TEST_F(PicDecode, GivesUpWhenItsBuffersDoNotFit) {
    struct Case {
        const char* what;
        uint16_t typeWord, width, height;
        const char* message;
    };
    const Case cases[] = {
        {"a line of 16384 pixels", 0x0000, 16384, 1,
         "必要なメモリ(16384*4)を確保できないよお(T^T)\n必要なメモリ(16384*4)を確保できないよお(T^T)\n"
         "変換に必要なメモリを確保できなかったよお\n"},
        {"16384 lines", 0x0000, 1, 16384,
         "必要なメモリ(16384*4)を確保できないよお(T^T)\n変換に必要なメモリを確保できなかったよお\n"},
        {"no split line", 0x0021, 8192, 1,
         "必要なメモリ(16385*4)を確保できないよお(T^T)\n変換に必要なメモリを確保できなかったよお\n"},
    };
    for (const Case& c : cases) {
        output->clear();
        auto picture = open(picHeader("", c.typeWord, 24, c.width, c.height) + data24({{'R', "", 1}}));
        ASSERT_TRUE(picture);
        LineSink sink;
        EXPECT_EQ(decode(*picture, sink), PicResult::noMemory) << c.what;
        EXPECT_TRUE(sink.lines.empty()) << c.what;
        EXPECT_EQ(printed(), toCp932(c.message)) << c.what;
    }
}

TEST_F(PicDecode, DecodesTheWidestLineThatFits) {
    auto picture = open24(16383, 1, {{'W', "", 16383}});
    ASSERT_TRUE(picture);
    LineSink sink;
    EXPECT_EQ(decode(*picture, sink), PicResult::ok);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], std::vector<PixelWord>(16383, kColours.at('W')));
}

// Hooks that run out of memory at a code-map row: the rows of a picture of width 2
// are the only blocks of 9 bytes (one byte of codes and eight to spare).
struct RowsUntilFailure {
    int failingRow = 0;
    int rows = 0;

    static void* alloc(void* user, std::size_t size) {
        RowsUntilFailure& hooks = *static_cast<RowsUntilFailure*>(user);
        if (size == 9 && hooks.rows++ >= hooks.failingRow) return nullptr;
        return std::malloc(size);
    }
    static void release(void*, void* block) { std::free(block); }
};

TEST_F(PicDecode, ConvertsTheTopLinesWhenTheCodeMapRunsShort) {
    struct Case {
        int failingRow;
        PicResult result;
        size_t lines;
        const char* message;
    };
    const Case cases[] = {
        {0, PicResult::noMemory, 0, "変換に必要なメモリを確保できなかったよお\n"},
        {1, PicResult::ok, 1, "メモリが足りないので1行分だけ変換してみますけど...\n"},
        {3, PicResult::ok, 3, "メモリが足りないので3行分だけ変換してみますけど...\n"},
        {5, PicResult::ok, 5, ""},
    };
    for (const Case& c : cases) {
        output->clear();
        RowsUntilFailure failing{c.failingRow, 0};
        MemoryHooks hooks{RowsUntilFailure::alloc, RowsUntilFailure::release, &failing};
        PicOpenOptions options = openOptions();
        options.memory = &hooks;
        // A chain from the top runs down the whole picture.
        dir.write("short.pic", picHeader("", 0x0000, 24, 2, 5) + data24({{'R', "10 10 10 10 000", 1}, {'B', "", 9}}));
        PicResult opened = PicResult::ok;
        auto picture = openPicFile(dir.file("short.pic").c_str(), options, opened);
        ASSERT_TRUE(picture);
        LineSink sink;
        EXPECT_EQ(decode(*picture, sink), c.result) << c.failingRow;
        EXPECT_EQ(sink.lines.size(), c.lines) << c.failingRow;
        // Pixel 0 of every line below is chained to the red above, and red goes on.
        std::vector<std::string> expected(c.lines, "RR");
        if (!expected.empty()) expected[0] = "RB";
        EXPECT_EQ(rowsOf(sink), expected) << c.failingRow;
        EXPECT_EQ(printed(), toCp932(c.message)) << c.failingRow;
        closePic(std::move(picture));
    }
}

TEST_F(PicDecode, FinishesAShortFileWithZerosAndStopsAtTheNextOne) {
    const std::string message = toCp932("ファイルサイズ以上に読込もうとした...？！\n");
    // The last change point is missing: the zero bits make it a new black colour
    // with a run of 1, which ends the picture.
    std::string data = data24({{'R', "", 1}});
    auto first = open(picHeader("", 0x0000, 24, 2, 1) + data, "first.pic");
    ASSERT_TRUE(first);
    LineSink sink;
    EXPECT_EQ(decode(*first, sink), PicResult::ok);
    EXPECT_EQ(rowsOf(sink), std::vector<std::string>{"R."});
    EXPECT_EQ(printed(), message);
    EXPECT_EQ(first->in.overruns, 1);
    EXPECT_FALSE(first->in.failed);
    closePic(std::move(first));

    // A second short file in the same run is allowed no read past its end: it fails
    // at its first, and its line is not handed on.
    output->clear();
    dir.write("second.pic", picHeader("", 0x0000, 24, 2, 1) + data);
    PicOpenOptions options = openOptions();
    options.overrunsAllowed = readsPastEndAllowed();
    EXPECT_EQ(options.overrunsAllowed, 0);
    PicResult opened = PicResult::ok;
    auto second = openPicFile(dir.file("second.pic").c_str(), options, opened);
    ASSERT_TRUE(second);
    LineSink more;
    EXPECT_EQ(decode(*second, more), PicResult::truncated);
    EXPECT_EQ(printed(), message);
    EXPECT_TRUE(second->in.failed);
    EXPECT_TRUE(more.lines.empty());
}

TEST_F(PicDecode, StopsWhenTheZerosDoNotFinishThePicture) {
    // The zeros after the first read past the end make change points of one pixel
    // each; when they run out before the picture does, the read after them fails the
    // reader: the line it falls in is not handed on, and nothing after it.
    const std::string message = toCp932("ファイルサイズ以上に読込もうとした...？！\n");
    struct Case {
        uint16_t width, height;
        std::vector<ChangePoint> points;
        std::vector<std::string> rows;  // the lines handed on before the failure
    };
    const Case cases[] = {
        {40, 1, {{'R', "", 1}}, {}},
        {2, 3, {{'R', "", 2}}, {"RR"}},
    };
    for (const Case& c : cases) {
        output->clear();
        auto picture = open24(c.width, c.height, c.points);
        ASSERT_TRUE(picture);
        LineSink sink;
        EXPECT_EQ(decode(*picture, sink), PicResult::truncated) << c.width;
        EXPECT_EQ(rowsOf(sink), c.rows) << c.width;
        EXPECT_EQ(printed(), message + message) << c.width;
        EXPECT_TRUE(picture->in.failed);
        EXPECT_FALSE(picture->decoder.codeMap.rows) << "decoding releases its buffers";
        // Decoding has ended for good: asking again gives the same result, silently.
        PicResult again = PicResult::ok;
        EXPECT_EQ(decodeNextLine(*picture, again), nullptr);
        EXPECT_EQ(again, PicResult::truncated);
        EXPECT_EQ(decode(*picture, sink), PicResult::truncated);
        EXPECT_EQ(rowsOf(sink), c.rows) << c.width;
        EXPECT_EQ(printed(), message + message) << c.width;
    }
}

}  // namespace

namespace {

class PicDamaged : public PicTestBase {};

TEST_F(PicDamaged, RandomDataEitherDecodesOrStopsAtTheSecondOverrun) {
    // Noise after valid headers of every coding: the decoder either hands on every
    // line or stops at the second overrun with fewer, and never steps outside its
    // buffers (the sanitizer build watches that).
    const std::pair<uint16_t, uint16_t> codings[] = {
        {0x0000, 4}, {0x0000, 8}, {0x0000, 12}, {0x0000, 15}, {0x0000, 16}, {0x0000, 24},
        {0x0001, 16}, {0x0021, 8}, {0x0003, 16}, {0x0002, 8},
    };
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (auto [typeWord, depth] : codings) {
        for (int round = 0; round < 20; ++round) {
            output->clear();
            uint16_t width = static_cast<uint16_t>(1 + next() % 40);
            uint16_t height = static_cast<uint16_t>(1 + next() % 40);
            std::string data;
            if (typeWord == 0 && depth <= 8) data.append(2u << depth, '\x55');
            std::size_t noise = 8 + next() % 400;
            for (std::size_t i = 0; i < noise; ++i) data.push_back(static_cast<char>(next()));
            auto picture = open(picHeader("", typeWord, depth, width, height) + data);
            ASSERT_TRUE(picture);
            LineSink sink;
            PicResult result = decode(*picture, sink);
            size_t perLine = typeWord == 0x0021 ? 2 : 1;
            if (result == PicResult::ok) {
                EXPECT_FALSE(picture->in.failed);
                EXPECT_EQ(sink.lines.size(), perLine * height);
            } else {
                EXPECT_EQ(result, PicResult::truncated);
                EXPECT_EQ(picture->in.overruns, 2);
                EXPECT_LT(sink.lines.size(), perLine * height);
            }
        }
    }
}

}  // namespace
