// Disk images as inputs, end to end with the built program: the real LZH archives
// of ../shared/containers/ (each an XDF image of a Human68k disk) against the same
// pictures taken out of the image by mtools, a reader of FAT images of its own;
// images made by the tests' writer in each format, bare and inside an LZH; member
// patterns, -i and the dates; a table of damaged file systems.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_image_writer.h"
#include "support/lzh_writer.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

int shell(const std::string& directory, const std::string& command) {
    return std::system(("cd '" + directory + "' && " + command + " >/dev/null 2>&1").c_str());
}

// The bytes of every file below the folder whose name ends with the suffix, sorted.
std::vector<std::string> filesEnding(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string();
        std::string tail = name.substr(name.size() > suffix.size() ? name.size() - suffix.size() : 0);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && tail == suffix)
            found.push_back(readFileBytes(name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The real archives, read in place: every picture of the image converted to Q0 is
// the Q0 of the same picture taken out of the image by mtools and converted as a
// file; -i names them by their Human68k names (longer than 8 + 3); the archives stay
// as they were.
TEST(ImageCli, RealArchivesGiveWhatTheExtractedPicturesGive) {
    const std::string folder = TOVIX_SOURCE_DIR "/../shared/containers";
    struct Real {
        const char* archive;
        const char* image;
        std::size_t pictures;
        const char* listed;  // a picture as -i names it
    } reals[] = {
        {"SUIKATA011.LZH", "SUIKATA011.XDF", 3, "SUIKATA011.XDF!/SuiKata/data/_default_/cg/TITLE_256.PIC\n"},
        {"X68ZKP004.LZH", "X68ZKP004.XDF", 2, "X68ZKP004.XDF!/X68ZKeeper/data/_default_/cg/CG10000.PIC\n"},
    };
    if (!have("bsdtar") || !have("mcopy")) GTEST_SKIP() << "bsdtar or mcopy (libarchive-tools, mtools) is not installed";
    int read = 0;
    for (const Real& real : reals) {
        const std::string path = folder + "/" + real.archive;
        if (::access(path.c_str(), R_OK) != 0) continue;
        SCOPED_TRACE(real.archive);
        const std::string before = readFileBytes(path);
        TempDir dir;
        RunSettings settings;
        settings.env = {"LC_ALL=en_US.UTF-8"};
        ProgramResult run = runTovixBinary({".q0", "--output-dir=out", path}, dir.path(), settings);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const std::vector<std::string> fromImage = filesEnding(dir.file("out"), ".q0");
        EXPECT_EQ(fromImage.size(), real.pictures);
        // The same pictures by way of the image extracted, and its files copied out by mtools.
        ASSERT_EQ(shell(dir.path(), "mkdir x && cd x && bsdtar -xf '" + path + "' && mkdir files && "
                                    "MTOOLS_SKIP_CHECK=1 mcopy -s -n -i '" + real.image + "' '::*' files/"), 0);
        std::vector<std::string> pictures;
        for (const auto& entry : fs::recursive_directory_iterator(dir.file("x/files")))
            if (entry.is_regular_file() && readFileBytes(entry.path().string()).compare(0, 3, "PIC") == 0)
                pictures.push_back(entry.path().string());
        ASSERT_EQ(pictures.size(), real.pictures);
        std::vector<std::string> extracted;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            TempDir one;
            one.write("P.PIC", readFileBytes(pictures[i]));
            ASSERT_EQ(runTovixBinary({".q0", "P.PIC"}, one.path()).status, 0);
            extracted.push_back(one.read("P.Q0"));
        }
        std::sort(extracted.begin(), extracted.end());
        EXPECT_TRUE(fromImage == extracted) << "the Q0 files differ";
        run = runTovixBinary({"-i", path}, dir.path(), settings);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.output.find(real.listed), std::string::npos) << run.output;
        EXPECT_EQ(readFileBytes(path), before);
        ++read;
    }
    if (read == 0) GTEST_SKIP() << "../shared/containers/ is not there: the real LZH archives are not read";
}

}  // namespace
