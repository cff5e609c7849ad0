// Damaged pictures kept in tests/pic/regressions/ for the faults they show: each is
// converted in-process to every output format and must end cleanly, with its
// messages and exit status (the sanitizer build also sees every block freed when
// the program's end unwinds the conversion).
#include <gtest/gtest.h>

#include <string>

#include "base/messages.h"
#include "cli/convert.h"
#include "cli/formats.h"
#include "cli/program_events.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#ifndef TOVIX_SOURCE_DIR
#define TOVIX_SOURCE_DIR "."
#endif

namespace {

struct Regression {
    const char* file;
    int status;   // what the conversion gives, or the status the program ends with
    int pastEnd;  // times the read-past-end message appears
};

const Regression kRegressions[] = {
    // The data ends in the second line: the second read past the end ends the
    // program while the writer is open, and the writer's context must go too.
    {"cut_in_picture_data.pic", 1, 2},
};

// Every format that writes a file.
const char* const kFileFormats[] = {"TIF", "BMP", "RGB", "Q0", "PMT", "PMY", "DJP", "PNG"};

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ConvertRegression, EndsCleanlyInEveryFormat) {
    for (const Regression& r : kRegressions) {
        const std::string bytes = readFileBytes(std::string(TOVIX_SOURCE_DIR "/tests/pic/regressions/") + r.file);
        for (const char* name : kFileFormats) {
            SCOPED_TRACE(std::string(r.file) + " to " + name);
            TempDir dir;
            dir.write("IN.PIC", bytes);
            const std::string output = dir.file(std::string("OUT.") + name);
            RunOptions options;
            options.format = formatNamed(name);
            ASSERT_NE(options.format, nullptr);
            CapturedOutput captured;
            resetReadsPastEnd();
            int result = -1;
            int ended = exitStatusOf([&] { result = convertPicture(PictureFile{dir.file("IN.PIC"), "", "IN.PIC", ""}, output.c_str(), options); });
            resetReadsPastEnd();
            EXPECT_EQ(ended == -1 ? result : ended, r.status);
            EXPECT_EQ(occurrences(captured.text(), msg::readPastEnd.sjis), r.pastEnd);
            EXPECT_EQ(dir.read("IN.PIC"), bytes);
        }
    }
}

}  // namespace
