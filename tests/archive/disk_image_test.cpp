// The disk image reader on its own: the file systems of the tests' writer
// (Human68k's and MS-DOS's) in every format (XDF, DIM, D88, HDS) walked to the same
// files, names of 18 + 3 Shift-JIS bytes, folders inside folders, deleted entries,
// dates; what is and is not an image; a table of damaged file systems, each file or
// folder concerned told and passed over, the sound ones still given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/disk_image.h"
#include "support/disk_image_writer.h"

namespace {

// 乕表ソファイル名前: 18 bytes, the first 0xE5 (stored as 0x05), two second bytes 0x5C.
const std::string kLongName = "\xE5\x68\x95\x5C\x83\x5C\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x91\x4F";
const std::string kSjisExtension = "\x83\x5CP";  // ソP: 3 bytes

// The bytes as a short text: a failure shows it, not the bytes.
std::string digest(const std::string& bytes) { return std::to_string(std::hash<std::string>{}(bytes)); }

struct Seen {
    std::vector<std::string> files;  // "path size date time: bytes"
    std::vector<std::string> faults; // "path fault"
    int noFileSystem = 0;
};

bool collect(void* user, const ArchiveMember& member, ByteSource source) {
    Seen& seen = *static_cast<Seen*>(user);
    std::string bytes;
    char buffer[700];  // less than a cluster: reads end inside clusters
    for (std::ptrdiff_t got; (got = source.read(source.user, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(got));
    seen.files.push_back(member.rawName + " " + std::to_string(member.size) + " " + std::to_string(member.dosDate) + " " +
                         std::to_string(member.dosTime) + ": " + digest(bytes));
    return true;
}

void fault(void* user, const std::string& path, bool folder, FatFault why) {
    static const char* const names[] = {"loops", "leaves", "size", "cross", "itself", "deep", "many"};
    static_cast<Seen*>(user)->faults.push_back(path + (folder ? "/ " : " ") + names[int(why)]);
}

void noFileSystem(void* user, const std::string&) { ++static_cast<Seen*>(user)->noFileSystem; }

Seen walk(const std::string& image, DiskFormat expected) {
    Seen seen;
    ImageMemory memory{reinterpret_cast<const uint8_t*>(image.data()), image.size()};
    const ImageReader reader = memoryImage(memory, image.size());
    EXPECT_EQ(recogniseDiskImage(reader), expected);
    DiskImage disk;
    EXPECT_EQ(openDiskImage(reader, disk), expected != DiskFormat::none);
    if (expected == DiskFormat::none) return seen;
    EXPECT_EQ(disk.format, expected);
    FatLimits limits;
    limits.depth = 4;
    walkDiskImage(reader, disk, limits, DiskImageVisitor{collect, fault, noFileSystem, &seen});
    return seen;
}

std::string bytesOf(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
}

std::vector<DiskFile> tree(FsKind kind) {
    const std::string name = kind == FsKind::human68k ? kLongName + "." + kSjisExtension : kLongName.substr(0, 8) + ".PIC";
    return {
        {"GONE.PIC", bytesOf(1500, 'g'), 0x2A43, 0x20A3, true},  // deleted, before the others
        {"CG/" + name, bytesOf(2500, 'a'), 0x3C21, 0x6000},
        {"CG/DEEP/NEST/A.PIC", bytesOf(10, 'b')},
        {"EMPTY/", ""},
        {"TOP.TXT", bytesOf(1024, 'c')},
        {"ZERO", ""},
    };
}

std::vector<std::string> expectedFiles(FsKind kind, const std::string& prefix) {
    const std::string name = kind == FsKind::human68k ? kLongName + "." + kSjisExtension : kLongName.substr(0, 8) + ".PIC";
    // The walk is a folder's entries in order, each folder walked where its entry is.
    return {
        prefix + "CG/" + name + " 2500 15393 24576: " + digest(bytesOf(2500, 'a')),
        prefix + "CG/DEEP/NEST/A.PIC 10 10819 8355: " + digest(bytesOf(10, 'b')),
        prefix + "TOP.TXT 1024 10819 8355: " + digest(bytesOf(1024, 'c')),
        prefix + "ZERO 0 10819 8355: " + digest(""),
    };
}

TEST(DiskImage, EveryFormatAndFileSystemGivesTheSameFiles) {
    for (FsKind kind : {FsKind::human68k, FsKind::msdos}) {
        SCOPED_TRACE(kind == FsKind::human68k ? "Human68k" : "MS-DOS");
        const FatVolumeImage floppy = fatVolume(kind, tree(kind));
        struct Case {
            const char* format;
            std::string image;
            DiskFormat expected;
            std::string prefix;
        } cases[] = {
            {"XDF", xdfImage(floppy), DiskFormat::raw, ""},
            {"DIM", dimImage(floppy), DiskFormat::dim, ""},
            {"D88", d88Image(floppy), DiskFormat::d88, ""},
            {"HDS", hdsImage(fatVolume(kind, tree(kind), partitionGeometry())), DiskFormat::hds, "partition1/"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.format);
            Seen seen = walk(c.image, c.expected);
            EXPECT_EQ(seen.files, expectedFiles(kind, c.prefix));
            EXPECT_TRUE(seen.faults.empty()) << seen.faults[0];
            EXPECT_EQ(seen.noFileSystem, 0);
        }
    }
    // The DIM left its empty tracks out, and the HDS partition is FAT16.
    EXPECT_LT(dimImage(fatVolume(FsKind::human68k, tree(FsKind::human68k))).size(), 1261568u / 4);
    EXPECT_EQ(fatVolume(FsKind::human68k, {}, partitionGeometry()).fatBits, 16);
}

TEST(DiskImage, OnlyImagesAreImages) {
    std::string xdf = xdfImage(fatVolume(FsKind::human68k, tree(FsKind::human68k)));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"zeros of the 2HD size", std::string(1261568, '\0')},
        {"an XDF one byte short", xdf.substr(0, xdf.size() - 1)},
        {"a PIC file", "PIC" + std::string(5000, 'x')},
        {"a DIM whose size is not its tracks'", dimImage(fatVolume(FsKind::msdos, {})) + "x"},
        {"a D88 that says it is larger", [] {
             std::string d88 = d88Image(fatVolume(FsKind::msdos, {}));
             d88[0x1C + 3] = 0x7F;
             return d88;
         }()},
        {"an empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        walk(c.bytes, DiskFormat::none);
    }
    // A recognised image whose volume holds no file system says so.
    std::string hds = hdsImage(fatVolume(FsKind::human68k, {}, partitionGeometry()));
    std::fill(hds.begin() + 32 * 1024, hds.begin() + 33 * 1024, '\0');
    Seen seen = walk(hds, DiskFormat::hds);
    EXPECT_EQ(seen.noFileSystem, 1);
}

// Damage in a Human68k floppy: each case one change to a sound file system of
// GOOD.PIC, BAD.PIC (3 clusters) and the folder CG holding SUB; what is told, and the
// files still given.
TEST(DiskImage, DamagedFileSystemsAreToldAndPassedOver) {
    const std::vector<DiskFile> files{
        {"GOOD.PIC", bytesOf(900, 'g')}, {"BAD.PIC", bytesOf(2100, 'b')}, {"CG/SUB/IN.PIC", bytesOf(10, 'i')}};
    struct Case {
        const char* what;
        void (*damage)(FatVolumeImage& v);
        std::vector<std::string> faults;
        bool inGiven;  // CG/SUB/IN.PIC still given (else BAD.PIC is)
    } cases[] = {
        {"a chain that loops",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["BAD.PIC"] + 2, v.firstCluster["BAD.PIC"]); },
         {"BAD.PIC loops"}, true},
        {"a chain past the end",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["BAD.PIC"], 0xFF0); }, {"BAD.PIC leaves"}, true},
        {"a chain into a free cluster",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["BAD.PIC"] + 1, 0x400); }, {"BAD.PIC leaves"}, true},
        {"a chain that ends early",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["BAD.PIC"] + 1, 0xFFF); }, {"BAD.PIC size"}, true},
        {"a size past the image",
         [](FatVolumeImage& v) { setEntryField(v, "BAD.PIC", 0x1C, 4, 0x7FFFFFFF); }, {"BAD.PIC size"}, true},
        {"a file that shares another's clusters",
         [](FatVolumeImage& v) { setEntryField(v, "BAD.PIC", 0x1A, 2, v.firstCluster["GOOD.PIC"]); }, {"BAD.PIC cross"}, true},
        {"a folder that holds itself",
         [](FatVolumeImage& v) { setEntryField(v, "CG/SUB", 0x1A, 2, v.firstCluster["CG/SUB"] - 1); }, {"CG/SUB/ itself"}, false},
        {"a folder that holds the root",
         [](FatVolumeImage& v) { setEntryField(v, "CG/SUB", 0x1A, 2, 0); }, {"CG/SUB/ itself"}, false},
        {"a folder whose chain loops",
         [](FatVolumeImage& v) { setFatEntry(v, v.firstCluster["CG/SUB"], v.firstCluster["CG/SUB"]); }, {"CG/SUB/ loops"}, false},
        {"a folder past the end",
         [](FatVolumeImage& v) { setEntryField(v, "CG/SUB", 0x1A, 2, 0xFF0); }, {"CG/SUB/ leaves"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FatVolumeImage v = fatVolume(FsKind::human68k, files);
        c.damage(v);
        for (const std::string& image : {xdfImage(v), dimImage(v)}) {
            Seen seen = walk(image, image.size() == 1261568 ? DiskFormat::raw : DiskFormat::dim);
            EXPECT_EQ(seen.faults, c.faults);
            std::vector<std::string> given{"GOOD.PIC 900 10819 8355: " + digest(bytesOf(900, 'g'))};
            if (c.inGiven) given.push_back("CG/SUB/IN.PIC 10 10819 8355: " + digest(bytesOf(10, 'i')));
            else given.push_back("BAD.PIC 2100 10819 8355: " + digest(bytesOf(2100, 'b')));
            EXPECT_EQ(seen.files, given);
        }
    }
}

TEST(DiskImage, LimitsOnDepthAndEntries) {
    // Five folders deep with a depth limit of 4: the fifth is told.
    Seen seen = walk(xdfImage(fatVolume(FsKind::msdos, {{"A/B/C/D/E/F.PIC", "x"}, {"G.PIC", "y"}})), DiskFormat::raw);
    EXPECT_EQ(seen.faults, std::vector<std::string>{"A/B/C/D/E/ deep"});
    EXPECT_EQ(seen.files, std::vector<std::string>{"G.PIC 1 10819 8355: " + digest("y")});
    // More entries than the limit: the walk ends where the limit is passed.
    std::vector<DiskFile> many;
    for (char i = 0; i < 40; ++i) many.push_back({std::string{'F', char('A' + i / 26), char('A' + i % 26)}, "z"});
    const std::string image = xdfImage(fatVolume(FsKind::msdos, many));
    ImageMemory memory{reinterpret_cast<const uint8_t*>(image.data()), image.size()};
    const ImageReader reader = memoryImage(memory, image.size());
    DiskImage disk;
    ASSERT_TRUE(openDiskImage(reader, disk));
    FatLimits limits;
    limits.entries = 30;
    Seen counted;
    walkDiskImage(reader, disk, limits, DiskImageVisitor{collect, fault, noFileSystem, &counted});
    EXPECT_EQ(counted.files.size(), 30u);
    EXPECT_EQ(counted.faults, std::vector<std::string>{"/ many"});
}

}  // namespace
