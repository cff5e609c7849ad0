// Disk images as containers: the raw images of X68000 and PC-9801 floppies (XDF,
// HDM), the X68000's DIM, D88 (PC-9801 and others) and the X68000's SASI and SCSI
// hard disks (HDS, HDF) with their partition tables, each told by its content and
// size, never by its name. An image is one volume (a floppy) or several (a hard
// disk's Human68k partitions, each a folder); a volume's bytes are those its file
// system reads (fat_volume.h), mapped onto the image where the format keeps them
// (a DIM's tracks, a D88's sectors) and read as zeros where the image has none.
// The layouts are written down at the top of disk_image.cpp.
//
// The walk gives each file of each volume as an archive member, so that the
// program treats the files of an image as it treats those of an archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_walk.h"
#include "archive/fat_volume.h"
#include "archive/image_reader.h"

enum class DiskFormat { none, raw, dim, d88, hds };

// What the image's format is told by: its first kDiskHeadBytes (and its size).
inline constexpr std::size_t kDiskHeadBytes = 4096;
DiskFormat recogniseDiskImage(const ImageReader& image);

// The memory an image inside an archive may take: a floppy's format earns a few
// MiB at most, a hard disk's partition table the archive's limit on a member. A
// file given by name is never loaded: it is read where its sectors are.
inline constexpr uint64_t kFloppyImageBytes = 4u << 20;
uint64_t loadLimitOf(DiskFormat format, const ArchiveLimits& limits);

struct DiskVolume {
    std::string folder;       // "" for a floppy; "partition1" ... for a hard disk's
    uint64_t size = 0;        // the volume's bytes
    uint64_t base = 0;        // without units: the volume's byte i is the image's base + i
    uint32_t unitBytes = 0;   // with units: the volume's unit k (a track, a sector) is the
    std::vector<int64_t> unitAt;  // image's bytes at unitAt[k], or none (-1: zeros)
};

struct DiskImage {
    DiskFormat format = DiskFormat::none;
    std::vector<DiskVolume> volumes;
};

// The image's volumes; false when the bytes are no image of these formats.
bool openDiskImage(const ImageReader& image, DiskImage& disk);

// A volume's bytes as a reader of their own; the record must outlive it.
struct VolumeAccess {
    const ImageReader* image = nullptr;
    const DiskVolume* volume = nullptr;
};
ImageReader volumeReader(VolumeAccess& access);

struct DiskImageVisitor {
    MemberVisitor file = nullptr;  // each file, as a member named by its path ("partition1/" first)
    void (*fault)(void* user, const std::string& path, bool folder, FatFault fault) = nullptr;
    void (*noFileSystem)(void* user, const std::string& folder) = nullptr;  // a volume with none
    void* user = nullptr;
};

// False when the visitor ended the walk.
bool walkDiskImage(const ImageReader& image, const DiskImage& disk, const FatLimits& limits,
                   const DiskImageVisitor& visitor);
