// The file systems of the period's disks: Human68k's (the X68000's) and MS-DOS's
// FAT12/FAT16 as PC-9801 disks have them, read from a volume's bytes (a floppy, or
// one partition of a hard disk) through an ImageReader. The two are one layout
// with small differences, written down at the top of fat_volume.cpp: where the boot
// sector keeps its numbers, and Human68k's longer names (8 bytes, 10 more in the
// directory entry's reserved bytes, 3 bytes of extension), whose bytes are
// Shift-JIS in both.
//
// The walk reads every folder from the root down and hands each regular file to
// the visitor with a source of its bytes, its path as stored (Shift-JIS, folders
// joined by '/') and its DOS date and time. Damage never stops the walk: a file or
// folder whose cluster chain loops, leaves the volume or is shared with another,
// whose size is past its clusters, or a folder that holds itself or a folder above
// it, is told to the visitor and passed over; the others are still given.
#pragma once

#include <cstdint>
#include <string>

#include "archive/image_reader.h"
#include "base/byte_source.h"

enum class FatFlavour {
    human68k,  // the boot sector begins with a 68000 branch: 18+3 names
    msdos,     // any other: 8+3 names
};

// Where a volume keeps what, in bytes from the volume's start.
struct FatLayout {
    FatFlavour flavour = FatFlavour::msdos;
    uint32_t sectorBytes = 0;
    uint32_t clusterBytes = 0;
    uint64_t fatOffset = 0;    // the first FAT
    uint32_t fatBytes = 0;     // one FAT
    uint64_t rootOffset = 0;   // the root folder
    uint32_t rootEntries = 0;
    uint64_t dataOffset = 0;   // cluster 2
    uint32_t clusters = 0;     // data clusters, numbered 2 .. clusters + 1
    int fatBits = 12;          // 12 or 16
};

// The volume's layout from its boot sector (Human68k's numbers, big-endian at
// 0x12, or MS-DOS's, little-endian at 0x0B), or, for an X68000 2HD floppy without
// them, from the media byte at the head of its FAT. False when the volume holds
// no file system that this reader reads, or one whose numbers do not fit in it.
bool readFatLayout(const ImageReader& volume, FatLayout& layout);

enum class FatFault {
    chainLoops,       // the chain comes back to one of its own clusters
    chainLeaves,      // the chain names a cluster past the volume, or a free one
    sizePastEnd,      // the size is more than the chain (or the volume) holds
    crossLinked,      // a cluster of the chain belongs to another file or folder
    holdsItself,      // a folder that holds itself or a folder above it
    tooDeep,          // folders nested deeper than the limit
    tooMany,          // more entries than the limit: the walk ends there
};

struct FatFile {
    std::string path;        // the stored names' bytes, folders joined by '/'
    uint32_t size = 0;
    uint16_t date = 0, time = 0;  // as stored (local time)
};

struct FatLimits {
    int depth = 32;           // folders below the root
    uint32_t entries = 65536; // files and folders in the volume
};

struct FatVisitor {
    // Each regular file, in the folders' order, with its bytes (good until the
    // call returns); false ends the walk there.
    bool (*file)(void* user, const FatFile& file, ByteSource bytes) = nullptr;
    // A file or folder that is passed over (for tooMany the folder where the walk
    // ended).
    void (*fault)(void* user, const std::string& path, bool folder, FatFault fault) = nullptr;
    void* user = nullptr;
};

// False when the visitor ended the walk.
bool walkFatVolume(const ImageReader& volume, const FatLayout& layout, const FatLimits& limits,
                   const FatVisitor& visitor);
