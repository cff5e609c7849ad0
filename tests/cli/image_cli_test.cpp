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

std::string picture(unsigned seed) {
    PicPicture p;
    p.depth = 15;
    p.width = 8;
    p.height = 4;
    p.comment = "/MM/AUme/:disk";
    for (int i = 0; i < 32; ++i) p.pixels.push_back(colourCode(p, unsigned(i * 5 + seed) % 32, 3, unsigned(i % 7)));
    return bytesOf(encodePic(p));
}

// 乕表ソファイル名前 (18 bytes: the first 0xE5, two second bytes 0x5C), and in UTF-8.
const std::string kLongSjis = "\xE5\x68\x95\x5C\x83\x5C\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x91\x4F";
const std::string kLongUtf8 = "\xE4\xB9\x95\xE8\xA1\xA8\xE3\x82\xBD\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE5\x90\x8D\xE5\x89\x8D";

// The conversion of the picture as a file of its own, dated as the image's files are.
std::string plainPng(const std::string& bytes) {
    TempDir one;
    one.write("P.PIC", bytes);
    setFileLocalTime(one.file("P.PIC"), 2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(runTovixBinary({".png", "P.PIC"}, one.path()).status, 0);
    return one.read("P.PNG");
}

long modified(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<long>(info.st_mtime);
}

std::vector<DiskFile> gameFiles(FsKind kind) {
    const std::string name = kind == FsKind::human68k ? kLongSjis : kLongSjis.substr(0, 8);
    return {
        {"GONE.PIC", picture(9), 0x2A43, 0x20A3, true},
        {"CG/" + name + ".PIC", picture(1)},
        {"CG/DEEP/TOP.PIC", picture(2)},
        {"README.TXT", "hello\n"},
    };
}

// Each format, bare and inside an LZH, in the C and a UTF-8 locale: the pictures
// converted as their files are, into folders of the image's folders, dated as the
// files in the image; the deleted one and the text passed over; the images and
// archives left as they were.
TEST(ImageCli, EveryFormatBareAndInsideAnArchive) {
    const std::string one = plainPng(picture(1)), two = plainPng(picture(2));
    TempDir stamp;
    stamp.write("S", "");
    const long expectedTime = setFileLocalTime(stamp.file("S"), 2001, 2, 3, 4, 5, 6);
    struct Case {
        const char* name;
        std::string image;
        FsKind kind;
        std::string folder;  // the partition's, or none
    } cases[] = {
        {"GAME.XDF", xdfImage(fatVolume(FsKind::human68k, gameFiles(FsKind::human68k))), FsKind::human68k, ""},
        {"GAME.DIM", dimImage(fatVolume(FsKind::human68k, gameFiles(FsKind::human68k))), FsKind::human68k, ""},
        {"GAME.D88", d88Image(fatVolume(FsKind::msdos, gameFiles(FsKind::msdos))), FsKind::msdos, ""},
        {"GAME.HDS", hdsImage(fatVolume(FsKind::human68k, gameFiles(FsKind::human68k), partitionGeometry())), FsKind::human68k,
         "partition1/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sjis = c.kind == FsKind::human68k ? kLongSjis : kLongSjis.substr(0, 8);
        const std::string utf8 = c.kind == FsKind::human68k ? kLongUtf8 : kLongUtf8.substr(0, 12);
        TempDir dir;
        dir.write(c.name, c.image);
        dir.write("A.LZH", lzhArchive({{c.name, c.image}}));
        const std::string stem = std::string(c.name).substr(0, 4);
        std::string upperFolder = c.folder;
        for (char& ch : upperFolder) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        struct Run {
            const char* locale;
            std::string input, below, picture;  // the output folder, and the long-named picture in it
        } runs[] = {
            {"C", c.name, stem + "/" + upperFolder, "CG/" + sjis + ".PNG"},
            {"en_US.UTF-8", c.name, stem + "/" + c.folder, "CG/" + utf8 + ".PNG"},
            {"C", "A.LZH", "A/" + std::string(c.name) + ".d/" + upperFolder, "CG/" + sjis + ".PNG"},
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(r.locale + std::string(" ") + r.input);
            fs::remove_all(dir.file(stem));
            fs::remove_all(dir.file("A"));
            RunSettings settings;
            settings.env = {std::string("LC_ALL=") + r.locale};
            ProgramResult run = runTovixBinary({".png", r.input}, dir.path(), settings);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(dir.read(r.below + r.picture), one);
            EXPECT_EQ(dir.read(r.below + "CG/DEEP/TOP.PNG"), two);
            EXPECT_EQ(modified(dir.file(r.below + "CG/DEEP/TOP.PNG")), expectedTime);
            EXPECT_EQ(filesEnding(dir.file(r.input == "A.LZH" ? "A" : stem), ".png").size(), 2u);
        }
        EXPECT_EQ(dir.read(c.name), c.image);
    }
}

// Member patterns on an image and on an image in an archive; -i lists the pictures
// of an image by their names in it, with their headers, and writes nothing.
TEST(ImageCli, MemberPatternsAndHeaderListing) {
    TempDir dir;
    const std::string image = xdfImage(fatVolume(FsKind::human68k, gameFiles(FsKind::human68k)));
    dir.write("GAME.XDF", image);
    dir.write("A.LZH", lzhArchive({{"disks\\GAME.XDF", image}}));
    RunSettings settings;
    settings.env = {"LC_ALL=en_US.UTF-8"};
    ProgramResult run = runTovixBinary({".png", "GAME.XDF!/CG/DEEP/*.PIC"}, dir.path(), settings);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(filesEnding(dir.file("GAME"), ".png").size(), 1u);
    EXPECT_TRUE(dir.exists("GAME/CG/DEEP/TOP.PNG"));
    run = runTovixBinary({".png", "A.LZH!/disks/GAME.XDF!/CG/" + kLongUtf8 + ".PIC"}, dir.path(), settings);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(dir.exists("A/disks/GAME.XDF.d/CG/" + kLongUtf8 + ".PNG"));
    EXPECT_FALSE(dir.exists("A/disks/GAME.XDF.d/CG/DEEP"));
    run = runTovixBinary({".png", "GAME.XDF!/nothing*"}, dir.path(), settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no PIC picture to convert in the disk image"), std::string::npos) << run.errors;
    TempDir listing;
    listing.write("GAME.XDF", image);
    run = runTovixBinary({"-i", "GAME.XDF"}, listing.path(), settings);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output.find("GONE"), std::string::npos);
    for (std::string name : {"GAME.XDF!/CG/" + kLongUtf8 + ".PIC\n", std::string("GAME.XDF!/CG/DEEP/TOP.PIC\n")})
        EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("8*4"), std::string::npos) << run.output;
    EXPECT_EQ(listing.list(), std::vector<std::string>{"GAME.XDF"});
}

// Damaged file systems, bare and inside an archive: the file or folder concerned is
// told by its name in the image and passed over with status 1, the sound picture
// still converted, nothing else written, the image as it was.
TEST(ImageCli, DamagedImagesAreToldAndTheSoundPicturesConverted) {
    const std::vector<DiskFile> files{{"GOOD.PIC", picture(3)}, {"BAD.PIC", picture(4) + std::string(2100, 'x')},
                                      {"CG/SUB/IN.PIC", picture(5)}};
    struct Case {
        const char* what;
        void (*damage)(FatVolumeImage& v);
        const char* message;  // after the name of the file or folder
        const char* passedOver = "BAD.PNG";
    } cases[] = {
        {"a chain that loops",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["BAD.PIC"] + 1, v.firstCluster["BAD.PIC"]); },
         "BAD.PIC: its cluster chain loops"},
        {"a folder that holds itself",
         [](FatVolumeImage& v) { setEntryField(v, "CG/SUB", 0x1A, 2, v.firstCluster["CG/SUB"] - 1); },
         "CG/SUB: the folder holds itself or a folder above it", "CG/SUB/IN.PNG"},
        {"a chain past the end",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["BAD.PIC"], 0xFF0); },
         "BAD.PIC: its cluster chain leaves the disk"},
        {"a size past the image",
         [](FatVolumeImage& v) { setEntryField(v, "BAD.PIC", 0x1C, 4, 0x7FFFFFFF); },
         "BAD.PIC: its size is past the end of its clusters"},
    };
    const std::string good = plainPng(picture(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FatVolumeImage v = fatVolume(FsKind::human68k, files);
        c.damage(v);
        for (const char* input : {"GAME.XDF", "A.LZH"}) {
            SCOPED_TRACE(input);
            TempDir dir;
            dir.write("GAME.XDF", xdfImage(v));
            dir.write("A.LZH", lzhArchive({{"GAME.XDF", xdfImage(v)}}));
            RunSettings settings;
            settings.env = {"LC_ALL=en_US.UTF-8"};
            ProgramResult run = runTovixBinary({".png", "--output-dir=out", input}, dir.path(), settings);
            EXPECT_EQ(run.status, 1) << run.errors;
            EXPECT_NE(run.errors.find(std::string("GAME.XDF!/") + c.message), std::string::npos) << run.errors;
            const std::string folder = std::string(input) == "A.LZH" ? "out/A/GAME.XDF.d/" : "out/GAME/";
            EXPECT_EQ(dir.read(folder + "GOOD.PNG"), good);
            EXPECT_FALSE(dir.exists(folder + c.passedOver));
            EXPECT_EQ(dir.read("GAME.XDF"), xdfImage(v));
        }
    }
}

// An image inside an archive takes memory only within what its format earns, and
// one cut short converts what it has and says so.
TEST(ImageCli, ImagesInsideArchivesWithinTheirLimits) {
    RunSettings settings;
    settings.env = {"LC_ALL=en_US.UTF-8"};
    // A D88 header that says 5 MiB: a floppy's format earns 4 MiB.
    std::string d88 = d88Image(fatVolume(FsKind::msdos, {{"A.PIC", picture(6)}}, smallGeometry()));
    d88.resize(5u << 20, '\0');
    d88[0x1C] = 0;
    d88[0x1D] = 0;
    d88[0x1E] = 0x50;
    d88[0x1F] = 0;
    TempDir dir;
    dir.write("BIG.LZH", lzhArchive({{"BIG.D88", d88}, {"OK.PIC", picture(7)}}));
    ProgramResult run = runTovixBinary({".png", "BIG.LZH"}, dir.path(), settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("BIG.LZH!/BIG.D88: too large for a disk image in an archive (5242880 bytes)"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(dir.exists("BIG/OK.PNG"));
    EXPECT_EQ(filesEnding(dir.file("BIG"), ".png").size(), 1u);
    // An archive cut in the middle of its image: the picture before the cut is
    // converted, the one after it is not, and the run fails.
    const std::string far(800 * 1024, 'x');
    std::string lzh = lzhArchive({{"GAME.XDF", xdfImage(fatVolume(FsKind::human68k, {{"EARLY.PIC", picture(8)}, {"FILL", far},
                                                                                   {"LATE.PIC", picture(9)}}))}});
    lzh.resize(lzh.size() / 2);
    dir.write("CUT.LZH", lzh);
    run = runTovixBinary({".png", "CUT.LZH"}, dir.path(), settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("CUT.LZH!/GAME.XDF: the disk image is cut short"), std::string::npos) << run.errors;
    EXPECT_EQ(dir.read("CUT/GAME.XDF.d/EARLY.PNG"), plainPng(picture(8)));
    EXPECT_FALSE(dir.exists("CUT/GAME.XDF.d/LATE.PNG"));
}

}  // namespace
