// Hostile PIC headers from the command line: sizes up to 65535 in both directions,
// unusable depths, files that end inside the comment, the header or the palette,
// and a first length far beyond the picture. Each run must end with the messages
// and exit status the program gives for that case, in bounded time, and with no
// more memory than the 4-bit code map of the size the file claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

namespace {

constexpr int kTimeLimitMs = 20000;
constexpr long kSlackKb = 8 * 1024;

void putWord(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

// The file up to the picture data, with an empty comment.
std::vector<uint8_t> header(uint16_t typeWord, uint16_t depth, uint16_t width, uint16_t height) {
    std::vector<uint8_t> bytes = {'P', 'I', 'C',  // ID
                                  0x1A,           // end of the (empty) comment
                                  0x00};          // separator
    putWord(bytes, typeWord);                     // bits 0-3 machine, 4-7 mode
    putWord(bytes, depth);                        // bits per pixel
    putWord(bytes, width);
    putWord(bytes, height);
    return bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

std::vector<uint8_t> firstLengthFar() {
    PicPicture picture;
    picture.depth = 15;
    picture.width = 64;
    picture.height = 64;
    PicDamage damage;
    damage.firstLength = 0xFFFFFFFEu;
    return encodePic(picture, damage).bytes;
}

// What a run leaves in the directory besides the input.
enum class Left { nothing, target };

struct HostileCase {
    const char* what;
    std::vector<uint8_t> file;
    int status;
    std::vector<std::string> messages;  // each must appear, in this order
    int pastEnd;                        // times the read-past-end message appears
    Left left;
    long codeMapBytes;                  // the code map the size claims, when it can be had
};

std::vector<HostileCase> hostileCases() {
    const std::string pastEnd = msg::readPastEnd.sjis;
    const std::string noLine = formatted(msg::noMemory.sjis, 16384, 4);
    const std::string noDecode = msg::decodeNoMemory.sjis;
    // A machine-0 picture of depth 15 without picture data: what the 32 zero bits
    // of the first read past the end can fill (one pixel) is converted; a larger
    // picture reads past the end a second time and ends the run.
    return {
        // A size of 0 is no picture: a damaged header, and nothing is written.
        {"0 x 1", header(0, 15, 0, 1), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"1 x 0", header(0, 15, 1, 0), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"0 x 0", header(0, 15, 0, 0), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"1 x 1", header(0, 15, 1, 1), 0, {}, 1, Left::target, 1},
        // The partial output goes with the end of the program.
        {"16383 x 1", header(0, 15, 16383, 1), 1, {}, 2, Left::nothing, 16383 / 2 + 1},
        {"1 x 16383", header(0, 15, 1, 16383), 1, {}, 2, Left::nothing, 16383},
        {"16383 x 16383", header(0, 15, 16383, 16383), 1, {}, 2, Left::nothing, 16383L * 8192},
        // A line or the row table beyond a 64 KB block: nothing is decoded.
        {"16384 x 1", header(0, 15, 16384, 1), 1, {noLine, noDecode}, 0, Left::nothing, 0},
        {"1 x 16384", header(0, 15, 1, 16384), 1, {noLine, noDecode}, 0, Left::nothing, 0},
        {"16384 x 16384", header(0, 15, 16384, 16384), 1, {noLine, noDecode}, 0, Left::nothing, 0},
        // Sizes of 32768 and more are negative in the header's signed reading: a
        // damaged header as well, before anything of their size is allocated.
        {"32768 x 1", header(0, 15, 32768, 1), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"65535 x 1", header(0, 15, 65535, 1), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"1 x 32768", header(0, 15, 1, 32768), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"1 x 65535", header(0, 15, 1, 65535), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"65535 x 65535", header(0, 15, 65535, 65535), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        {"0 x 65535", header(0, 15, 0, 65535), 1, {msg::badHeader.sjis}, 0, Left::nothing, 0},
        // Depths without a colour reader end the run when decoding is set up, before
        // any writer opens. Depth 0 has a palette of one entry, which the file lacks:
        // it ends inside its header.
        {"depth 0", header(0, 0, 4, 4), 1, {msg::readPastEnd.sjis, msg::badHeader.sjis}, 1, Left::nothing, 8},
        {"depth 65535", header(0, 65535, 4, 4), 1, {msg::badDepth.sjis}, 0, Left::nothing, 8},
        // The comment runs into the end of the file: zero bytes are not text, so
        // the second read past the end comes before any 0x1A.
        {"comment without its end", {'P', 'I', 'C', 'a', 'b', 'c'}, 1, {}, 2, Left::nothing, 0},
        // The depth word is cut; the four zero bytes give depth and width, and the
        // height reads past the end again.
        {"ends inside the header", cut(header(0, 15, 8, 8), 8), 1, {}, 2, Left::nothing, 0},
        // 256 palette entries of 2 bytes, of which 5 are there.
        {"ends inside the palette", cut(header(0, 8, 8, 8), 23), 1, {}, 2, Left::nothing, 0},
        // The whole picture is the colour 0 of the first run; no bit is read after it.
        {"first length beyond the picture", firstLengthFar(), 0,
         {formatted(msg::firstLength.sjis, static_cast<int>(static_cast<int16_t>(0xFFFE)))}, 0, Left::target, 2048},
    };
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

ProgramResult convertHostile(const TempDir& dir, const std::vector<uint8_t>& file) {
    dir.write("P.PIC", file);
    RunSettings settings;
    settings.timeLimitMs = kTimeLimitMs;
    return runTovixBinary({".bmp", "P.PIC"}, dir.path(), settings);
}

TEST(HostileHeader, EndsWithItsMessagesInBoundedTimeAndMemory) {
    // The program's own footprint: a one-pixel picture.
    long baselineKb;
    {
        TempDir dir;
        ProgramResult base = convertHostile(dir, header(0, 15, 1, 1));
        ASSERT_EQ(base.status, 0);
        baselineKb = base.peakRssKb;
    }
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ProgramResult run = convertHostile(dir, c.file);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status);
        std::size_t at = 0;
        for (const std::string& message : c.messages) {
            at = run.output.find(message, at);
            EXPECT_NE(at, std::string::npos) << message;
            if (at == std::string::npos) break;
        }
        EXPECT_EQ(occurrences(run.output, msg::readPastEnd.sjis), c.pastEnd);

        std::vector<std::string> expected = {"P.PIC"};
        if (c.left == Left::target) expected.push_back("P.BMP");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.list(), expected);
        EXPECT_EQ(dir.read("P.PIC"), std::string(c.file.begin(), c.file.end()));

        // AddressSanitizer keeps one shadow byte for every 8 bytes of the heap and
        // a guard zone around each row of the code map.
        long claimKb = c.codeMapBytes / 1024;
        if (kAddressSanitizer) claimKb += claimKb / 2;
        EXPECT_LE(run.peakRssKb, baselineKb + claimKb + kSlackKb);
    }
}

}  // namespace
