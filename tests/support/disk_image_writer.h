// Disk images written by the tests themselves: a FAT file system of Human68k (its
// numbers big-endian after a 68000 branch, 18 + 3 names) or of MS-DOS (8 + 3
// names), laid out plainly (folders first, then the files, each in clusters that
// follow one another), and that volume put into the formats: a raw XDF, a DIM of
// the 2HD type (tracks of nothing but zeros left out), a D88 (2HD, sector headers)
// and an HDS (a SCSI disk with one Human68k partition). The layout's places are
// given back, so that a test can damage the file system where it wants.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class FsKind { human68k, msdos };

struct DiskFile {
    std::string path;  // the names' bytes, folders joined by '/'; ending in '/': a folder
    std::string bytes;
    uint16_t dosDate = 0x2A43;  // 2001-02-03
    uint16_t dosTime = 0x20A3;  // 04:05:06
    bool deleted = false;       // its entry marked deleted, its clusters free again
};

struct FatGeometry {
    uint32_t sectorBytes = 1024, clusterSectors = 1, reserved = 1, fats = 2, rootEntries = 192;
    uint32_t sectors = 1232, fatSectors = 2;
    uint8_t media = 0xFE;
};
// The geometry of a 2HD floppy, of an 8 MiB partition (FAT16), and of a volume of
// 32 KiB (4 tracks of a 2HD floppy: small images for fuzzing).
FatGeometry floppyGeometry();
FatGeometry partitionGeometry();
FatGeometry smallGeometry();

struct FatVolumeImage {
    std::string bytes;
    FatGeometry geometry;
    int fatBits = 12;
    std::size_t fatOffset = 0, dataOffset = 0, clusterBytes = 0;
    std::map<std::string, std::size_t> entryAt;     // a path's folder entry, in the bytes
    std::map<std::string, uint32_t> firstCluster;  // a path's first cluster
};

FatVolumeImage fatVolume(FsKind kind, const std::vector<DiskFile>& files, const FatGeometry& geometry = floppyGeometry());

// Damage: a FAT entry (in every FAT), or a field of a folder entry (little-endian).
void setFatEntry(FatVolumeImage& volume, uint32_t cluster, uint32_t value);
void setEntryField(FatVolumeImage& volume, const std::string& path, std::size_t offset, std::size_t width, uint32_t value);

std::string xdfImage(const FatVolumeImage& volume);
std::string dimImage(const FatVolumeImage& volume);  // the volume of a 2HD floppy
std::string d88Image(const FatVolumeImage& volume);  // the volume of a 2HD floppy (or its first tracks)
std::string hdsImage(const FatVolumeImage& partition);
