// The decoder's fast paths (the bit window, the walk that holds it in locals and
// reads change points, chains and colours from it, the runs of pixels filled in bulk)
// against the plain one-bit, one-pixel paths: the same bits and reader state, the
// same decoded lines and the same printed output at the same points, on sound and
// on cut-short pictures of every depth and machine type.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/program_events.h"
#include "lineproc/line_hooks.h"
#include "lineproc/line_processing.h"
#include "pic/bit_reader.h"
#include "pic/chains.h"
#include "pic/change_point.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Sets the fast paths for the life of the object and puts them back on afterwards.
class FastPathsSetting {
public:
    explicit FastPathsSetting(bool on) { decoderFastPaths = on; }
    ~FastPathsSetting() { decoderFastPaths = true; }
};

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

// Opens and decodes the files one after the other as one run of the program does, with
// the fast paths on or off: the program's messages, each file allowed the reads past
// its end that the run still allows, the lines handed on through the line hooks
// (which tell the line numbers of -z), and the run ended by a file that the bit
// reader could not finish.
DecodeLog decodeFiles(const std::vector<std::string>& paths, bool fast, int trace = 0) {
    FastPathsSetting setting(fast);
    DecodeLog log;
    CapturedOutput output;
    resetReadsPastEnd();
    for (const std::string& path : paths) {
        PicOpenOptions options;
        options.traceLevel = trace;
        options.overrunsAllowed = readsPastEndAllowed();
        options.events = programEvents();
        PicResult result = PicResult::ok;
        std::unique_ptr<PicImage> image = openPic(path.c_str(), options, result);
        if (image) {
            LineProcessing lines;
            startLineProcessing(lines, *image);
            LogSink sink{&log, &output, lines.outWidth};
            result = runPicture(*image, lines, LineTarget{&sink, logLine});
            closePic(std::move(image));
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
};

// Noise (shape 0) makes a change point of nearly every pixel; blocks (1) and slanted
// lines (2) give long runs, chains and cache hits; shape 3 has slanted lines on the
// left and noise on the right, so that chains run on while the noise takes the
// reading across many refills of the buffer.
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
            }
            p.pixels.push_back(pool[pick % (shape == 0 || shape == 3 ? pool.size() : 7)]);
        }
    }
    return p;
}

TEST(DecoderFastPaths, ReadBitsAndBytesLikeTheOneBitReader) {
    // Random fields, lengths, single bits and bytes over data that spans several
    // refills of the 2048-byte buffer; after each read the value and the one-bit
    // reader state (once the window is handed back by a byte read) must agree.
    TempDir dir;
    std::mt19937 random(11);
    // "PIC", an empty comment, 0x1A 0x00, then type word 0, depth 16, width 1,
    // height 1 (no palette): the reads start right after the header.
    std::string data("PIC\x1A\x00" "\x00\x00" "\x00\x10" "\x00\x01" "\x00\x01", 13);
    for (int i = 0; i < 30000; ++i) data += static_cast<char>(random() % 3 == 0 ? 0xFF : random());
    dir.write("bits.pic", data);
    std::vector<int> steps;
    for (int i = 0; i < 6000; ++i) steps.push_back(static_cast<int>(random() % 40) - 4);

    auto run = [&](bool fast) {
        FastPathsSetting setting(fast);
        PicOpenOptions options;
        options.smallBuffer = true;
        PicResult result = PicResult::ok;
        std::unique_ptr<PicImage> image = openPic(dir.file("bits.pic").c_str(), options, result);
        std::vector<uint32_t> seen;
        if (!image) return seen;
        for (int step : steps) {
            if (step == -4) seen.push_back(getLength(image->in));
            else if (step == -3) seen.push_back(getByte(image->in));
            else if (step == -2) seen.push_back(static_cast<uint32_t>(getBit(image->in)));
            else seen.push_back(getBits(image->in, step));
            if (step == -3) {
                seen.push_back(image->in.bufPos);
                seen.push_back(image->in.bitMask);
            }
        }
        // The data is long enough for every read.
        seen.push_back(static_cast<uint32_t>(image->in.overruns));
        closePic(std::move(image));
        return seen;
    };
    std::vector<uint32_t> plain = run(false);
    EXPECT_EQ(plain.back(), 0u);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(run(true), plain);
}

TEST(DecoderFastPaths, ChainFromTheCursorMarksLikeReadChain) {
    // One long chain of random steps over several refills of the 2048-byte buffer, read
    // once by readChain and once from a bit cursor: the same marks in the code map, and
    // the same bytes after the end code.
    TempDir dir;
    std::mt19937 random(23);
    // "PIC", an empty comment, 0x1A 0x00, then type word 0, depth 16, width 24,
    // height 20000 (no palette): the chain starts right after the header.
    std::string data("PIC\x1A\x00" "\x00\x00" "\x00\x10" "\x00\x18" "\x4E\x20", 13);
    const char* steps[] = {"11", "10", "01", "0011", "0010"};
    std::string bits;
    for (int i = 0; i < 19990; ++i) bits += steps[random() % 5];
    bits += "000";
    while (bits.size() % 8 != 0) bits += '1';
    for (std::size_t i = 0; i < bits.size(); i += 8) data += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    data += "\x5A\xC3";
    dir.write("chain.pic", data);

    auto run = [&](bool fast) {
        FastPathsSetting setting(fast);
        std::vector<uint8_t> seen;
        PicOpenOptions options;
        options.smallBuffer = true;
        PicResult result = PicResult::ok;
        std::unique_ptr<PicImage> image = openPic(dir.file("chain.pic").c_str(), options, result);
        if (!image) return seen;
        image->decoder.codeMap = std::make_unique<std::unique_ptr<uint8_t[]>[]>(image->lines);
        for (int y = 0; y < image->lines; ++y) image->decoder.codeMap[y] = std::make_unique<uint8_t[]>(12);
        if (fast) {
            BitCursor in(*image);
            readChainFromCursor(*image, in, 11, 0);
            in.store(*image);
        } else {
            readChain(*image, 11, 0);
        }
        for (int y = 0; y < image->lines; ++y) seen.insert(seen.end(), &image->decoder.codeMap[y][0], &image->decoder.codeMap[y][12]);
        seen.push_back(static_cast<uint8_t>(getBits(image->in, 5)));  // the filler ones
        seen.push_back(getByte(image->in));
        seen.push_back(getByte(image->in));
        closePic(std::move(image));
        return seen;
    };
    std::vector<uint8_t> plain = run(false);
    ASSERT_GT(plain.size(), 20000u * 12);
    EXPECT_EQ(plain[plain.size() - 2], 0x5A);
    EXPECT_EQ(run(true), plain);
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
            DecodeLog plain = decodeFiles({dir.file("fp.pic")}, false);
            EXPECT_EQ(plain.lines, expectedLines(picture));
            EXPECT_EQ(plain.results, std::vector<PicResult>{PicResult::ok});
            EXPECT_TRUE(decodeFiles({dir.file("fp.pic")}, true) == plain);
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
        DecodeLog plain = decodeFiles({dir.file("chains.pic")}, false);
        EXPECT_EQ(plain.lines, expectedLines(picture));
        EXPECT_EQ(plain.results, std::vector<PicResult>{PicResult::ok});
        EXPECT_TRUE(decodeFiles({dir.file("chains.pic")}, true) == plain);
    }
}

TEST(DecoderFastPaths, TraceOutputIsTheSame) {
    TempDir dir;
    for (int trace : {1, 2}) {
        for (const PicKind& kind : {kinds[5], kinds[3], kinds[1]}) {
            SCOPED_TRACE(testing::Message() << kind.name << " trace " << trace);
            dir.write("tr.pic", encodePic(makePicture(kind, 61, 12, 2, 5)).bytes);
            DecodeLog plain = decodeFiles({dir.file("tr.pic")}, false, trace);
            EXPECT_FALSE(plain.text.empty());
            EXPECT_TRUE(decodeFiles({dir.file("tr.pic")}, true, trace) == plain);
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
                DecodeLog plain = decodeFiles({dir.file("near.pic"), dir.file("cut.pic")}, false);
                ASSERT_FALSE(plain.results.empty());
                EXPECT_EQ(plain.results.back(), PicResult::truncated);
                EXPECT_FALSE(plain.lines.empty());
                EXPECT_TRUE(decodeFiles({dir.file("near.pic"), dir.file("cut.pic")}, true) == plain);
            }
        }
    }
}

}  // namespace
