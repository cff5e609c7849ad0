// The decoder (its loads of many bits at once, the end of the file found by position
// afterwards, the walk that reads change points, chains and colours in one go and
// fills runs of pixels in bulk) against the plain decoder of the tests, bit by bit and
// pixel by pixel: the same bits and reader position, the same decoded lines and the
// same printed output at the same points, on sound and on cut-short pictures of every
// depth and machine type.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/program_events.h"
#include "lineproc/row_source.h"
#include "pic/bit_reader.h"
#include "pic/chains.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "support/event_log.h"
#include "support/opened_picture.h"
#include "support/pic_encoder.h"
#include "support/pic_header.h"
#include "support/plain_decoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Everything a decoding shows: the text printed, each line handed on together with
// how much text had been printed by then, and how each file ended.
struct DecodeLog {
    std::string text;
    std::vector<std::size_t> lineAt;
    std::vector<std::vector<PixelWord>> lines;
    std::vector<PicResult> results;  // per file: the open's result when it failed, else the decoding's

    bool operator==(const DecodeLog&) const = default;
};

struct LogSink {
    DecodeLog* log;
    const CapturedOutput* output;
    int width;
};

bool logLine(void* context, const PixelWord* line) {
    LogSink& sink = *static_cast<LogSink*>(context);
    sink.log->lineAt.push_back(sink.output->text().size());
    sink.log->lines.emplace_back(line, line + sink.width);
    return true;
}

// Opens and decodes the files one after the other as one run of the program does, by
// the program's row source or by the plain decoder: the program's messages, each file
// allowed the reads past its end that the run still allows, the rows with the line
// numbers of -z after each, and the run ended by a file that the bit reader could
// not finish.
DecodeLog decodeFiles(const std::vector<std::string>& paths, bool plainly, int trace = 0) {
    DecodeLog log;
    CapturedOutput output;
    resetReadsPastEnd();
    for (const std::string& path : paths) {
        PicOpenOptions options;
        options.traceLevel = trace;
        options.overrunsAllowed = readsPastEndAllowed();
        options.events = programEvents();
        PicResult result = PicResult::ok;
        if (plainly) {
            OpenedPicture image = openPicFile(path.c_str(), options, result);
            if (image) {
                LogSink sink{&log, &output, image->width};
                result = decodePlainly(*image, path, PlainTarget{&sink, logLine});
                closePic(std::move(image));
            }
        } else {
            RowSourceOptions rowOptions;
            rowOptions.open = options;
            OpenedRows rows = openRowFile(path.c_str(), rowOptions, result);
            if (rows) {
                LogSink sink{&log, &output, rowWidth(rows.rows)};
                while (const PixelWord* row = nextRow(rows.rows, result)) logLine(&sink, row);
            }
        }
        log.results.push_back(result);
        if (result == PicResult::truncated) break;
    }
    resetReadsPastEnd();
    log.text = output.text();
    return log;
}

const PicKind kinds[] = {
    {"x68k 4-bit", 0x0000, 4, 8},   {"x68k 8-bit", 0x0000, 8, 8},   {"x68k 12-bit", 0x0000, 12, 8},
    {"x68k 15-bit", 0x0000, 15, 8}, {"x68k 16-bit", 0x0000, 16, 8}, {"x68k 24-bit", 0x0000, 24, 8},
    {"m1 16-bit", 0x0001, 16, 8},   {"m1 mode 2 pairs", 0x0021, 8, 8}, {"m2 4-bit, no palette", 0x0002, 4, 8},
    {"m3 15-bit", 0x0003, 15, 8},   {"m3 16-bit", 0x0003, 16, 8},   {"m15 8-bit, 6-bit palette", 0x000F, 8, 6},
    {"m15 24-bit", 0x000F, 24, 8},
    {"m1 mode 2 with a high byte in the type word", 0x0121, 8, 8},
};

// Noise (shape 0) makes a change point of nearly every pixel; blocks (1) and slanted
// lines (2) give long runs, chains and cache hits; shape 3 has slanted lines on the
// left and noise on the right, so that chains run on while the noise takes the
// reading across many refills of the buffer. Shape 4 is diagonal bands two pixels
// wide with noise, as a photograph of few colours is: a change point every pixel or
// two, and chains among them that mark pixels at and between change points.
PicPicture makePicture(const PicKind& kind, uint16_t width, uint16_t height, int shape, uint32_t seed) {
    PicPicture p = pictureOfKind(kind, width, height);
    std::mt19937 random(seed);
    int entries = kind.depth <= 8 ? (1 << kind.depth) : 0;
    if (kind.typeWord == 0x0000 || kind.typeWord == 0x000F) {
        for (int i = 0; i < entries; ++i)
            p.palette.push_back({uint8_t(random() % 32), uint8_t(random() % 32), uint8_t(random() % 32), random() % 2 == 0});
    }
    int bits = codeBitsOf(p);
    uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    std::vector<uint32_t> pool;
    for (int i = 0; i < 300; ++i) pool.push_back(static_cast<uint32_t>(random()) & mask);
    for (uint16_t y = 0; y < height; ++y) {
        for (uint16_t x = 0; x < width; ++x) {
            uint32_t pick = 0;
            switch (shape) {
                case 0: pick = static_cast<uint32_t>(random()); break;
                case 1: pick = x / 37 + (y / 5) * 3; break;
                case 2: pick = ((x - y / 2) % 23 + 23) % 23 == 0 ? 1 : (x * 3 > width ? 2 : 0); break;
                case 3: pick = x * 2 < width ? (((x - y / 2) % 23 + 23) % 23 == 0 ? 1 : 0) : 7 + random() % 293; break;
                case 4: pick = (x + y / 2) / 2 + (random() % 3 == 0 ? 1 : 0); break;
            }
            p.pixels.push_back(pool[pick % (shape == 0 || shape == 3 ? pool.size() : 7)]);
        }
    }
    return p;
}

TEST(DecoderFastPaths, ReadBitsLikeThePlainReader) {
    // Random fields, lengths, single bits and bytes over data that spans several
    // refills of the 2048-byte buffer and runs past its end: after each read the value,
    // the position and the reads past the end must agree with the plain reader's.
    TempDir dir;
    std::mt19937 random(11);
    // "PIC", an empty comment, 0x1A 0x00, then type word 0, depth 16, width 1,
    // height 1 (no palette): the reads start right after the header.
    std::string data("PIC\x1A\x00" "\x00\x00" "\x00\x10" "\x00\x01" "\x00\x01", 13);
    for (int i = 0; i < 12000; ++i) data += static_cast<char>(random() % 3 == 0 ? 0xFF : random());
    dir.write("bits.pic", data);
    std::vector<int> steps;
    for (int i = 0; i < 7000; ++i) steps.push_back(static_cast<int>(random() % 44) - 4);

    for (int allowed : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << allowed << " reads past the end allowed");
        EventLog told, toldPlainly;
        PicOpenOptions options;
        options.smallBuffer = true;
        options.overrunsAllowed = allowed;
        options.events = told.sink();
        PicResult result = PicResult::ok;
        OpenedPicture image = openPicFile(dir.file("bits.pic").c_str(), options, result);
        ASSERT_TRUE(image);
        PlainBits plain = plainBitsOf(*image, dir.file("bits.pic"));
        plain.events = toldPlainly.sink();
        for (int step : steps) {
            uint32_t value = 0, expected = 0;
            if (step == -4) {
                value = getLength(image->in);
                expected = plain.length();
            } else if (step == -3) {
                value = getByte(image->in);
                expected = plain.take(8);
            } else if (step == -2) {
                value = static_cast<uint32_t>(getBit(image->in));
                expected = static_cast<uint32_t>(plain.take());
            } else {
                value = getBits(image->in, step);
                expected = step > 0 ? plain.take(step) : 0;
            }
            ASSERT_EQ(value, expected) << "step " << step;
            ASSERT_EQ(bitsTaken(image->in), plain.bit);
            ASSERT_EQ(told.kinds(), toldPlainly.kinds());
            ASSERT_EQ(image->in.failed, plain.failed);
        }
        // The reads ran past the end.
        EXPECT_GT(plain.bit, data.size() * 8);
        EXPECT_EQ(image->in.overruns, plain.overruns);
        closePic(std::move(image));
    }
}

TEST(DecoderFastPaths, ChainMarksLikeThePlainChain) {
    // One long chain of random steps over several refills of the 2048-byte buffer, read
    // by the decoder's chain reader and by the plain one: the same marks in the code
    // map, and the same position after the end code.
    TempDir dir;
    std::mt19937 random(23);
    // "PIC", an empty comment, 0x1A 0x00, then type word 0, depth 16, width 24,
    // height 20000 (no palette): the chain starts right after the header.
    std::string data("PIC\x1A\x00" "\x00\x00" "\x00\x10" "\x00\x18" "\x4E\x20", 13);
    const char* steps[] = {"11", "10", "01", "0011", "0010"};
    std::string bits;
    for (int i = 0; i < 19990; ++i) bits += steps[random() % 5];
    bits += "000";
    const int filler = static_cast<int>(7 - (bits.size() + 7) % 8);
    bits += std::string(filler, '1');
    for (std::size_t i = 0; i < bits.size(); i += 8) data += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    data += "\x5A\xC3";
    dir.write("chain.pic", data);

    PicOpenOptions options;
    options.smallBuffer = true;
    PicResult result = PicResult::ok;
    OpenedPicture image = openPicFile(dir.file("chain.pic").c_str(), options, result);
    ASSERT_TRUE(image);
    PlainBits plain = plainBitsOf(*image, dir.file("chain.pic"));
    std::vector<std::vector<uint8_t>> plainCodes(image->lines, std::vector<uint8_t>(24, 0));
    readPlainChain(*image, plain, plainCodes, 11, 0);

    // The code map of 20000 rows (more than the decoder's table takes), each of 12
    // bytes and the 8 to spare.
    image->decoder.codeMap.rows = allocateBlock<uint8_t*>(nullptr, static_cast<std::size_t>(image->lines));
    for (int y = 0; y < image->lines; ++y) {
        image->decoder.codeMap.rows[y] = static_cast<uint8_t*>(allocateZeroed(nullptr, 20));
        image->decoder.codeMap.made = static_cast<int16_t>(y + 1);
    }
    image->in.pos = takeChain<WalkKind::plain>(*image, image->in.pos, 11, 0);
    EXPECT_EQ(bitsTaken(image->in), plain.bit);
    EXPECT_EQ(plain.bit, 13 * 8 + bits.size() - filler);
    int marks = 0;
    for (int y = 0; y < image->lines; ++y) {
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(getCode(*image, x, y), plainCodes[y][x]) << x << "," << y;
            marks += plainCodes[y][x] != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(marks, 1000);
    EXPECT_EQ(getBits(image->in, filler), (1u << filler) - 1);  // the filler ones
    EXPECT_EQ(getByte(image->in), 0x5A);
    EXPECT_EQ(getByte(image->in), 0xC3);
    closePic(std::move(image));
}

TEST(DecoderFastPaths, DecodeEveryKindLikeThePlainPaths) {
    TempDir dir;
    const struct {
        uint16_t width, height;
        int shape;
    } layouts[] = {{1, 9, 0}, {37, 21, 0}, {130, 40, 1}, {131, 33, 2}, {100, 90, 0}, {150, 110, 0}};
    uint32_t seed = 1;
    for (const PicKind& kind : kinds) {
        for (const auto& layout : layouts) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << layout.width << "x" << layout.height << " shape "
                                            << layout.shape);
            PicPicture picture = makePicture(kind, layout.width, layout.height, layout.shape, seed++);
            dir.write("fp.pic", encodePic(picture).bytes);
            DecodeLog plain = decodeFiles({dir.file("fp.pic")}, true);
            EXPECT_EQ(plain.lines, expectedLines(picture));
            EXPECT_EQ(plain.results, std::vector<PicResult>{PicResult::ok});
            EXPECT_TRUE(decodeFiles({dir.file("fp.pic")}, false) == plain);
        }
    }
}

TEST(DecoderFastPaths, ChainsAcrossBufferRefillsLikeThePlainPaths) {
    TempDir dir;
    for (const PicKind& kind : {kinds[5], kinds[3], kinds[10]}) {
        SCOPED_TRACE(kind.name);
        PicPicture picture = makePicture(kind, 160, 330, 3, 77);
        std::vector<uint8_t> bytes = encodePic(picture).bytes;
        // More than the header's buffer and one whole refill.
        EXPECT_GT(bytes.size(), 24576u + 2048u);
        dir.write("chains.pic", bytes);
        DecodeLog plain = decodeFiles({dir.file("chains.pic")}, true);
        EXPECT_EQ(plain.lines, expectedLines(picture));
        EXPECT_EQ(plain.results, std::vector<PicResult>{PicResult::ok});
        EXPECT_TRUE(decodeFiles({dir.file("chains.pic")}, false) == plain);
    }
}

TEST(DecoderFastPaths, DenseChangePointsAmongChainMarksLikeThePlainPaths) {
    // Lines where change points are dense are walked in two passes (the runs, then
    // the chain marks, 64 pixels at a time): widths about those groups, and marks at
    // a line's first and last pixel, at a run's first and last, two in one run and on
    // change points, which these pictures have all of.
    TempDir dir;
    uint32_t seed = 90;
    for (const PicKind& kind : {kinds[3], kinds[5], kinds[10], kinds[1]}) {
        for (uint16_t width : {1, 2, 3, 63, 64, 65, 129, 200}) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << width << " wide");
            PicPicture picture = makePicture(kind, width, 24, 4, seed++);
            dir.write("dense.pic", encodePic(picture).bytes);
            DecodeLog plain = decodeFiles({dir.file("dense.pic")}, true);
            EXPECT_EQ(plain.lines, expectedLines(picture));
            EXPECT_EQ(plain.results, std::vector<PicResult>{PicResult::ok});
            EXPECT_TRUE(decodeFiles({dir.file("dense.pic")}, false) == plain);
            // The detailed trace tells each pixel that a chain gives its colour.
            const std::string traced = decodeFiles({dir.file("dense.pic")}, true, 2).text;
            std::size_t marks = 0;
            for (std::size_t at = traced.find("\nq["); at != std::string::npos; at = traced.find("\nq[", at + 1)) ++marks;
            if (width >= 63) {
                EXPECT_GT(marks, std::size_t{width}) << "chains in the picture";
            }
        }
    }
    // Random data: chains that leave the line and come back into it, whose marks
    // have their sources outside it and are ignored, at change points and between.
    std::mt19937 random(91);
    for (uint16_t depth : {15, 24}) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << "random data, depth " << depth << ", round " << round);
            std::string data = picHeader("", 0x0000, depth, 100, 40);
            for (int i = 0; i < 6000; ++i) data += static_cast<char>(random());
            dir.write("random.pic", data);
            EXPECT_TRUE(decodeFiles({dir.file("random.pic")}, false) == decodeFiles({dir.file("random.pic")}, true));
        }
    }
}

TEST(DecoderFastPaths, TraceOutputIsTheSame) {
    TempDir dir;
    for (int trace : {1, 2}) {
        for (const PicKind& kind : {kinds[5], kinds[3], kinds[1]}) {
            SCOPED_TRACE(testing::Message() << kind.name << " trace " << trace);
            dir.write("tr.pic", encodePic(makePicture(kind, 61, 12, 2, 5)).bytes);
            DecodeLog plain = decodeFiles({dir.file("tr.pic")}, true, trace);
            EXPECT_FALSE(plain.text.empty());
            EXPECT_TRUE(decodeFiles({dir.file("tr.pic")}, false, trace) == plain);
        }
    }
}

TEST(DecoderFastPaths, CutShortFilesOverrunAtTheSamePoint) {
    // A file that lacks only its last few bytes runs into the end once and is mostly
    // finished with the zero bits supplied; a file cut in the middle afterwards fails
    // at its own first overrun, which ends the run. Both must happen after the same
    // lines and text.
    TempDir dir;
    uint32_t seed = 50;
    for (const PicKind& kind : {kinds[5], kinds[0], kinds[7], kinds[12]}) {
        PicPicture picture = makePicture(kind, 110, 100, 0, seed++);
        std::size_t size = encodePic(picture).bytes.size();
        for (long dropped : {1L, 3L}) {
            for (long cut : {static_cast<long>(size / 3), 40L}) {
                SCOPED_TRACE(testing::Message() << kind.name << " last " << dropped << " bytes dropped, then cut at " << cut);
                PicDamage nearEnd;
                nearEnd.dropLast = dropped;
                dir.write("near.pic", encodePic(picture, nearEnd).bytes);
                PicDamage middle;
                middle.cutAt = cut;
                dir.write("cut.pic", encodePic(picture, middle).bytes);
                DecodeLog plain = decodeFiles({dir.file("near.pic"), dir.file("cut.pic")}, true);
                ASSERT_FALSE(plain.results.empty());
                EXPECT_EQ(plain.results.back(), PicResult::truncated);
                EXPECT_FALSE(plain.lines.empty());
                EXPECT_TRUE(decodeFiles({dir.file("near.pic"), dir.file("cut.pic")}, false) == plain);
            }
        }
    }
}

}  // namespace
