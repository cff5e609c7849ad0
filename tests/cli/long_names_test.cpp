// Long names, end to end with the built program: an input whose absolute name is as
// long as the system takes (4095 bytes) converts to every main format, its scratch
// files, backup and new extension made beside it relative to its folder; an output
// name the system cannot take is refused, "name too long" (in the C locale the
// message of an output that cannot be made), with nothing touched.
#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/sample_picture.h"
#include "support/temp_dir.h"

namespace {

std::string picture() { return bytesOf(encodePic(samplePicture())); }

// A folder below the directory whose absolute name, with "/" and a name of
// nameLength bytes after it, is exactly `total` bytes long: folders of 200 bytes,
// the last one taking what is left.
std::string deepFolder(const TempDir& dir, std::size_t total, std::size_t nameLength) {
    std::string folder = dir.path();
    const std::size_t want = total - 1 - nameLength;
    while (want - folder.size() > 1 + 200 + 1 + 20) folder.append(1, '/').append(200, 'd');
    const std::size_t last = want - folder.size() - 1;
    folder.append(1, '/').append(last, 'e');
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(LongNames, AnInputOfTheLongestNameConvertsToEveryMainFormat) {
    TempDir dir;
    const std::string folder = deepFolder(dir, PATH_MAX - 1, 5);
    const std::string input = folder + "/P.PIC";
    ASSERT_EQ(input.size(), 4095u);
    ASSERT_TRUE(writeFileBytes(input, picture()));
    setFileLocalTime(input, 2001, 2, 3, 4, 5, 6);
    struct Case {
        const char* selector;
        const char* output;
    };
    const Case cases[] = {{".tif", "P.TIF"}, {".bmp", "P.BMP"}, {".png", "P.PNG"}, {".rgb", "P.RGB"},
                          {".q0", "P.Q0"},   {".pmt", "P.PMT"}, {".pmy", "P.PMY"}, {".djp", "P.DJP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // Twice: the second run replaces the first one's output, keeping it as P.bak
        // where the format keeps one.
        for (int run = 0; run < 2; ++run) {
            ProgramResult result = runTovixBinary({c.selector, input}, dir.path());
            EXPECT_EQ(result.status, 0) << result.output;
        }
        EXPECT_EQ(readFileBytes(folder + "/" + c.output), cleanConversion(c.selector, picture(), c.output));
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"P.BMP", "P.DJP", "P.FAL", "P.PIC", "P.PMT", "P.PMY", "P.PNG", "P.Q0",
                                               "P.RGB", "P.TIF", "P.bak"}));
}

// Outputs whose names the system cannot take: one part longer than 255 bytes, and a
// whole name past PATH_MAX, each from an input whose name it takes.
TEST(LongNames, AnOutputNameTheSystemCannotTakeIsRefusedTouchingNothing) {
    TempDir dir;
    const std::string longPart = std::string(253, 'a') + ".p";  // 255 bytes; "….bmp" 257
    const std::string folder = deepFolder(dir, PATH_MAX - 1, 5);
    const std::string longWhole = folder + "/QQQ.P";  // 4095 bytes with the folder's 4089; "….BMP" 4097
    ASSERT_TRUE(writeFileBytes(dir.file(longPart), picture()));
    ASSERT_TRUE(writeFileBytes(longWhole, picture()));
    struct Case {
        const char* what;
        std::string input;
        std::string listed;  // the folder whose names must stay as they were
    };
    const Case cases[] = {{"a part past NAME_MAX", dir.file(longPart), dir.path()},
                          {"a whole name past PATH_MAX", longWhole, folder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(c.listed)) before.push_back(entry.path().filename());
        ProgramResult plain = runTovixBinary({".bmp", c.input}, dir.path());
        EXPECT_EQ(plain.status, 1);
        EXPECT_NE(plain.output.find(toCp932("をオープンできないよお(T^T)\n")), std::string::npos) << plain.output;
        RunSettings english;
        english.env = {"LC_ALL=en_US.UTF-8"};
        ProgramResult localised = runTovixBinary({".bmp", c.input}, dir.path(), english);
        EXPECT_EQ(localised.status, 1);
        EXPECT_NE(localised.errors.find(": name too long\n"), std::string::npos) << localised.errors;
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(c.listed)) after.push_back(entry.path().filename());
        EXPECT_EQ(after, before);
    }
}

}  // namespace
