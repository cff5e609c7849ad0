// Small tools for the PIC decoder tests: a bit writer that lays out picture data the
// way the decoder reads it, the bytes of a PIC header (support/pic_header.h), a line
// sink that keeps what the decoder hands on, and a test base that opens pictures with
// the program's sink (so that the events come out as the program's messages) and
// gives every test its own copy of that output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "cli/program_events.h"
#include "pic/bit_reader.h"
#include "pic/pic_image.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "support/opened_picture.h"
#include "support/pic_header.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

// Bits most significant first, packed into bytes; the last byte is padded with
// zero bits.
class BitWriter {
public:
    // count bits of the value; above 32 the extra leading bits are zero.
    void put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit(i < 32 ? (value >> i) & 1 : 0);
    }
    void bit(uint32_t b) {
        if (used_ == 0) bytes_.push_back('\0');
        if (b) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
        used_ = (used_ + 1) % 8;
    }
    // A string of '0' and '1'; any other character (a space) only separates.
    void code(const std::string& bits) {
        for (char c : bits) {
            if (c == '0' || c == '1') bit(c == '1');
        }
    }
    // The run-length code: b-1 one bits, a zero bit, then value - (2^b - 1) in b
    // bits, for the b with 2^b - 1 <= value <= 2^(b+1) - 2.
    void length(uint32_t value) {
        int b = 1;
        while (b < 32 && value > (uint64_t{1} << (b + 1)) - 2) ++b;
        for (int i = 1; i < b; ++i) bit(1);
        bit(0);
        put(static_cast<uint32_t>(value - ((uint64_t{1} << b) - 1)), b);
    }
    // A new colour of a 24-bit picture: the flag 0, then green, red, blue.
    void newColour24(PixelWord colour) {
        bit(0);
        put(greenOf(colour), 8);
        put(redOf(colour), 8);
        put(blueOf(colour), 8);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0;
};

// The chain step codes.
inline constexpr const char* kStepDown = "10";
inline constexpr const char* kStepRight = "11";
inline constexpr const char* kStepLeft = "01";
inline constexpr const char* kStepRight2 = "0011";
inline constexpr const char* kStepLeft2 = "0010";
inline constexpr const char* kChainEnd = "000";

// Keeps a copy of every line the decoder hands on.
struct LineSink {
    int width = 0;
    std::vector<std::vector<PixelWord>> lines;
    std::vector<const PixelWord*> addresses;

    static void take(void* context, const PixelWord* line) {
        LineSink& sink = *static_cast<LineSink*>(context);
        sink.lines.emplace_back(line, line + sink.width);
        sink.addresses.push_back(line);
    }
    // The same as a writer's line operation that takes every line.
    static bool write(void* context, const PixelWord* line) {
        take(context, line);
        return true;
    }
};

class PicTestBase : public ::testing::Test {
protected:
    // Each test is a run of its own: no file has been read past its end yet.
    void SetUp() override {
        resetReadsPastEnd();
        output = std::make_unique<CapturedOutput>();
    }
    void TearDown() override {
        output.reset();
        setAllocationFilter(nullptr);
        resetReadsPastEnd();
    }

    // Opening as a conversion opens: the program's sink, one read past the end of the
    // file allowed, and the trace level asked for.
    static PicOpenOptions openOptions(int traceLevel = 0) {
        PicOpenOptions options;
        options.traceLevel = traceLevel;
        options.events = programEvents();
        return options;
    }

    // Writes the bytes to a file and opens it.
    OpenedPicture open(const std::string& bytes, const std::string& name = "test.pic", int traceLevel = 0) {
        dir.write(name, bytes);
        PicResult result = PicResult::ok;
        return openPicFile(dir.file(name).c_str(), openOptions(traceLevel), result);
    }

    // Decodes every line into a sink of width words a line, two pixels a code as the
    // two halves of each line; the decoder's result.
    static PicResult decode(PicImage& picture, LineSink& sink) {
        sink.width = picture.width;
        PicResult result = PicResult::ok;
        while (const PixelWord* line = decodeNextLine(picture, result)) {
            if (!codesTwoPixels(picture)) {
                LineSink::take(&sink, line);
                continue;
            }
            const PixelWord* halves = splitPairs(picture, line);
            LineSink::take(&sink, halves);
            LineSink::take(&sink, halves + picture.width);
        }
        return result;
    }

    const std::string& printed() const { return output->text(); }

    TempDir dir;
    std::unique_ptr<CapturedOutput> output;
};
