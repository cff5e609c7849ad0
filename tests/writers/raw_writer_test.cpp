// The raw RGB/Q0 writer: the FAL and IPR info files, the name they get beside the
// output, and the headerless pixel file.
#include "writers/raw_writer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/program_events.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

// Writes a picture of test lines under the name; false when the open gave nothing.
// Every line and the close must succeed.
bool writeRaw(const TempDir& dir, const std::string& name, WriterSetup args) {
    std::string path = dir.file(name);
    args.target.name = path.c_str();
    std::unique_ptr<RawWriter> writer = openTyped<openRaw>(args);
    if (!writer) return false;
    for (int y = 0; y < args.rows.height; ++y) EXPECT_TRUE(writeRawLine(*writer, testLine(args.rows.width, y).data())) << "line " << y;
    EXPECT_EQ(closeRaw(std::move(writer)), OutputResult::done);
    return true;
}

struct InfoCase {
    const char* output;
    bool ipr;
    int16_t width, height, posX, posY;
    const char* infoName;
    const char* info;  // the expected bytes
};

TEST(RawWriter, InfoFileBesideTheOutput) {
    const InfoCase cases[] = {
        // 47 bytes: three lines, each closed by CR LF.
        {"PIC1.Q0", false, 640, 400, 0, 0, "PIC1.FAL", "F_ALL(V1.00)\r\n640\t400\t0\t0\r\n1.00\t255\t255\t255\t0\r\n"},
        // 18 bytes: every number after two spaces.
        {"PIC1.Q0", true, 640, 400, 0, 0, "PIC1.IPR", "  640  400  0  0\r\n"},
        // A name given with -o keeps its stem; a negative position keeps its sign.
        {"OUT.DAT", false, 3, 2, -16, 8, "OUT.FAL", "F_ALL(V1.00)\r\n3\t2\t-16\t8\r\n1.00\t255\t255\t255\t0\r\n"},
        {"PIC1.RGB", true, 1, 1, 100, -1, "PIC1.IPR", "  1  1  100  -1\r\n"},
        {"NOEXT", false, 2, 1, 0, 0, "NOEXT.FAL", "F_ALL(V1.00)\r\n2\t1\t0\t0\r\n1.00\t255\t255\t255\t0\r\n"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.ipr ? " IPR" : " FAL"));
        TempDir dir;
        WriterSetup args;
        args.rows.width = c.width;
        args.rows.height = c.height;
        args.facts.posX = c.posX;
        args.facts.posY = c.posY;
        args.target.infoIpr = c.ipr;
        ASSERT_TRUE(writeRaw(dir, c.output, args));
        EXPECT_EQ(dir.read(c.infoName), c.info);
        std::vector<std::string> expected{c.infoName, c.output};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.list(), expected);  // no temporary file is left
    }
}

TEST(RawWriter, PixelFileHoldsTheColourBytesOnly) {
    // Depth and palette change nothing: the index byte never reaches the file.
    struct Case {
        int16_t depth;
        bool palette;
        int16_t width, height;
    };
    const Case cases[] = {{24, false, 1, 3}, {16, false, 5, 2}, {8, true, 7, 4}, {4, true, 640, 2}};
    std::vector<uint8_t> palette = testPalette(256);
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " width " + std::to_string(c.width));
        TempDir dir;
        WriterSetup args;
        args.rows.depth = c.depth;
        args.rows.width = c.width;
        args.rows.height = c.height;
        args.rows.palette = c.palette ? palette.data() : nullptr;
        ASSERT_TRUE(writeRaw(dir, "OUT.Q0", args));
        std::string file = dir.read("OUT.Q0");
        ASSERT_EQ(file.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        std::string expected;
        for (int y = 0; y < c.height; ++y)
            for (PixelWord p : testLine(c.width, y))
                expected += {static_cast<char>(redOf(p)), static_cast<char>(greenOf(p)), static_cast<char>(blueOf(p))};
        EXPECT_EQ(file, expected);
    }
}

TEST(RawWriter, InfoFileThatCannotBeOpened) {
    // A directory stands where the info file would go: the open gives nothing, says
    // why, and creates no output.
    TempDir dir;
    ::mkdir(dir.file("OUT.FAL").c_str(), 0755);
    std::string path = dir.file("OUT.Q0");
    WriterSetup args;
    args.target.name = path.c_str();
    args.rows.width = 4;
    args.rows.height = 1;
    args.events = programEvents();
    CapturedOutput out;
    EXPECT_EQ(openTyped<openRaw>(args), nullptr);
    EXPECT_EQ(out.text(), dir.file("OUT.FAL") + toCp932(" をオープンできないよお(T^T)\n"));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT.FAL"});
}

}  // namespace
