// The disk image formats, as this reader takes them (offsets in bytes, numbers
// little-endian unless said):
//
// Raw (XDF, HDM and the like): the sectors one after the other, track after track,
// nothing else. Told by the size and confirmed by a file system found at byte 0:
//
//   bytes      what
//   1,261,568  2HD: 77 cylinders x 2 heads x 8 sectors of 1024 bytes
//   1,228,800  2HC: 80 x 2 x 15 sectors of 512
//   1,474,560  2HQ: 80 x 2 x 18 sectors of 512
//     737,280  2DD: 80 x 2 x 9 sectors of 512
//     655,360  2DD: 80 x 2 x 8 sectors of 512
//
// DIM (the X68000's DIFC format): a 256-byte header, then the tracks that are
// there, each whole, in order:
//
//   0x00   1  type (the table below)
//   0x01 170  one byte a track (cylinder x 2 + head): 1 there, 0 absent
//   0xAB  13  "DIFC HEADER  " (not every writer puts it)
//   0xFF   1  1 when the disk has tracks past its usual last cylinder
//
//   type  name  track                 tracks usually
//   0     2HD   8 sectors of 1024     154
//   1     2HS   9 sectors of 1024     160
//   2     2HC   15 sectors of 512     160
//   3     2HDE  9 sectors of 1024     160
//   9     2HQ   18 sectors of 512     160
//
// Told by a known type, every flag 0 or 1 and a size of 256 + the tracks there;
// the volume is the tracks in order, an absent one read as zeros.
//
// D88: a header, then the tracks, each a run of sectors with a header each:
//
//   0x00  17  disk name, ended by NUL
//   0x1A   1  write protection: 0x00 or 0x10
//   0x1B   1  media: 0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1DD, 0x40 1D
//   0x1C   4  the disk's bytes, this header included
//   0x20 4n   each track's offset from the disk's start (0: absent), n up to 164,
//             the table ending where the first track begins
//
//   sector header, 16 bytes, then its data:
//   0x00   4  C, H, R (from 1), N (128 << N bytes)
//   0x04   2  sectors in the track
//   0x06   1  density (0x00 double, 0x40 single)
//   0x07   1  deleted data mark; 0x08  1  the controller's status
//   0x0E   2  the data's bytes
//
// Told by a known media and protection byte, a disk size within the file (a file
// of several disks: the first is read) and track offsets within the disk. The
// volume is the tracks in order, each the sectors R = 1, 2 ... of the size and
// count the first track's first sector gives; a sector of another size, or absent,
// reads as zeros.
//
// HDS, HDF (the X68000's SASI and SCSI hard disks, sector by sector): a SCSI disk
// begins with "X68SCSI1" and has its partition table at 0x800, a SASI disk at
// 0x400:
//
//   0x00   4  "X68K"
//   0x04  12  the disk's last record, the spare and shipping records
//   0x10 16k  15 partitions: 8 bytes of name ("Human68k" for Human68k's), a long
//             big-endian whose low 24 bits are the first record (the high byte its
//             state), and a long big-endian of records
//
// A record is 1024 bytes; a partition whose boot sector is not there (a disk that
// counts in its own sectors of 512 or 256 bytes) is looked for at those units in
// turn. Each Human68k partition is a volume, folder "partitionN" by its row.
#include "archive/disk_image.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kRawSizes[] = {1261568, 1228800, 1474560, 737280, 655360};

struct DimType {
    uint8_t type;
    uint32_t trackBytes;
    uint32_t tracks;
};
constexpr DimType kDimTypes[] = {
    {0, 8 * 1024, 154}, {1, 9 * 1024, 160}, {2, 15 * 512, 160}, {3, 9 * 1024, 160}, {9, 18 * 512, 160},
};
constexpr unsigned kDimHeaderBytes = 256;
constexpr unsigned kDimTracks = 170;

constexpr unsigned kD88HeaderBytes = 0x20;
constexpr unsigned kD88Tracks = 164;
constexpr unsigned kD88SectorHeaderBytes = 16;
constexpr uint8_t kD88Media[] = {0x00, 0x10, 0x20, 0x30, 0x40};

constexpr unsigned kPartitionRows = 15;
constexpr uint32_t kRecordUnits[] = {1024, 512, 256};

uint32_t little(const uint8_t* b, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= uint32_t{b[i]} << (8 * i);
    return v;
}

uint32_t big32(const uint8_t* b) { return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]; }

bool hasFileSystem(const ImageReader& image, const DiskVolume& volume) {
    VolumeAccess access{&image, &volume};
    FatLayout layout;
    return readFatLayout(volumeReader(access), layout);
}

// The raw sizes, where a file system confirms them.
bool openRaw(const ImageReader& image, DiskImage& disk) {
    if (std::find(std::begin(kRawSizes), std::end(kRawSizes), image.size) == std::end(kRawSizes)) return false;
    DiskVolume volume;
    volume.size = image.size;
    if (!hasFileSystem(image, volume)) return false;
    disk.format = DiskFormat::raw;
    disk.volumes.push_back(volume);
    return true;
}

bool openDim(const ImageReader& image, DiskImage& disk) {
    uint8_t header[kDimHeaderBytes];
    if (!readImage(image, 0, header, sizeof header)) return false;
    const DimType* type = nullptr;
    for (const DimType& t : kDimTypes)
        if (t.type == header[0]) type = &t;
    if (type == nullptr) return false;
    uint32_t present = 0, last = 0;
    for (unsigned t = 0; t < kDimTracks; ++t) {
        if (header[1 + t] > 1) return false;
        if (header[1 + t] == 1) {
            ++present;
            last = t + 1;
        }
    }
    if (present == 0 || image.size != kDimHeaderBytes + uint64_t{present} * type->trackBytes) return false;
    DiskVolume volume;
    volume.unitBytes = type->trackBytes;
    uint64_t at = kDimHeaderBytes;
    for (unsigned t = 0; t < std::max(last, type->tracks); ++t) {
        const bool there = t < kDimTracks && header[1 + t] == 1;
        volume.unitAt.push_back(there ? static_cast<int64_t>(at) : -1);
        if (there) at += type->trackBytes;
    }
    volume.size = uint64_t{volume.unitAt.size()} * type->trackBytes;
    disk.format = DiskFormat::dim;
    disk.volumes.push_back(volume);
    return true;
}

// The D88 header's checks; the track table's entries and the disk's bytes.
bool d88Header(const ImageReader& image, uint32_t offsets[kD88Tracks], unsigned& tracks, uint32_t& diskBytes) {
    uint8_t header[kD88HeaderBytes + 4 * kD88Tracks];
    if (!readImage(image, 0, header, sizeof header)) return false;
    if (header[0x1A] != 0x00 && header[0x1A] != 0x10) return false;
    if (std::find(std::begin(kD88Media), std::end(kD88Media), header[0x1B]) == std::end(kD88Media)) return false;
    diskBytes = little(header + 0x1C, 4);
    if (diskBytes > image.size || diskBytes <= sizeof header) return false;
    uint32_t first = diskBytes;
    tracks = kD88Tracks;
    for (unsigned t = 0; t < tracks; ++t) {
        uint32_t at = little(header + kD88HeaderBytes + 4 * t, 4);
        if (at != 0 && at < kD88HeaderBytes + 4 * (t + 1)) return false;  // inside the table
        if (at != 0 && at < first) {
            first = at;
            tracks = std::min<unsigned>(tracks, (first - kD88HeaderBytes) / 4);
        }
        offsets[t] = at;
    }
    if (first >= diskBytes) return false;  // no track
    for (unsigned t = 0; t < tracks; ++t)
        if (offsets[t] >= diskBytes) return false;
    return true;
}

bool openD88(const ImageReader& image, DiskImage& disk) {
    uint32_t offsets[kD88Tracks];
    unsigned tracks = 0;
    uint32_t diskBytes = 0;
    if (!d88Header(image, offsets, tracks, diskBytes)) return false;
    // The geometry of the first track's first sector.
    uint32_t sectorBytes = 0, perTrack = 0;
    for (unsigned t = 0; t < tracks && sectorBytes == 0; ++t) {
        uint8_t h[kD88SectorHeaderBytes];
        if (offsets[t] == 0 || !readImage(image, offsets[t], h, sizeof h)) continue;
        if (h[3] > 6 || little(h + 4, 2) == 0 || little(h + 4, 2) > 64) return false;
        sectorBytes = 128u << h[3];
        perTrack = little(h + 4, 2);
    }
    if (sectorBytes == 0) return false;
    DiskVolume volume;
    volume.unitBytes = sectorBytes;
    volume.unitAt.assign(std::size_t{tracks} * perTrack, -1);
    for (unsigned t = 0; t < tracks; ++t) {
        if (offsets[t] == 0) continue;
        uint64_t at = offsets[t];
        // A track's sectors until its count, or its data would leave the disk.
        for (unsigned k = 0, count = 1; k < count && k < 255; ++k) {
            uint8_t h[kD88SectorHeaderBytes];
            if (at + sizeof h > diskBytes || !readImage(image, at, h, sizeof h)) break;
            count = little(h + 4, 2);
            const uint32_t data = little(h + 14, 2);
            if (at + sizeof h + data > diskBytes) break;
            const uint32_t r = h[2];
            if (h[3] <= 6 && (128u << h[3]) == sectorBytes && data >= sectorBytes && r >= 1 && r <= perTrack)
                volume.unitAt[std::size_t{t} * perTrack + r - 1] = static_cast<int64_t>(at + sizeof h);
            at += sizeof h + data;
        }
    }
    volume.size = uint64_t{volume.unitAt.size()} * sectorBytes;
    disk.format = DiskFormat::d88;
    disk.volumes.push_back(volume);
    return true;
}

// The partition table's offset, or 0.
uint64_t partitionTableAt(const ImageReader& image) {
    uint8_t sign[8];
    if (readImage(image, 0, sign, 8) && std::memcmp(sign, "X68SCSI1", 8) == 0 &&
        readImage(image, 0x800, sign, 4) && std::memcmp(sign, "X68K", 4) == 0)
        return 0x800;
    if (readImage(image, 0x400, sign, 4) && std::memcmp(sign, "X68K", 4) == 0) return 0x400;
    return 0;
}

bool openHds(const ImageReader& image, DiskImage& disk, bool volumesToo) {
    const uint64_t table = partitionTableAt(image);
    if (table == 0) return false;
    uint8_t rows[16 * kPartitionRows];
    if (!readImage(image, table + 16, rows, sizeof rows)) return false;
    bool any = false;
    for (unsigned k = 0; k < kPartitionRows; ++k) {
        const uint8_t* row = rows + 16 * k;
        if (std::memcmp(row, "Human68k", 8) != 0) continue;
        const uint64_t first = big32(row + 8) & 0xFFFFFF, records = big32(row + 12);
        if (first == 0 || records == 0) continue;
        any = true;
        if (!volumesToo) continue;
        DiskVolume volume;
        volume.folder = "partition" + std::to_string(k + 1);
        for (std::size_t u = 0; u < std::size(kRecordUnits); ++u) {
            DiskVolume at = volume;
            at.base = first * kRecordUnits[u];
            if (at.base >= image.size) continue;
            at.size = std::min(records * kRecordUnits[u], image.size - at.base);
            if (u == 0) volume = at;  // the record's, unless another unit finds the boot sector
            if (hasFileSystem(image, at)) {
                volume = at;
                break;
            }
        }
        if (volume.size > 0) disk.volumes.push_back(volume);
    }
    if (!any) return false;
    disk.format = DiskFormat::hds;
    return true;
}

}  // namespace

DiskFormat recogniseDiskImage(const ImageReader& image) {
    DiskImage disk;
    if (openRaw(image, disk)) return DiskFormat::raw;
    uint8_t head[kDimHeaderBytes];
    if (readImage(image, 0, head, sizeof head)) {
        // A DIM's checks need the header alone, a D88's the header and its table.
        disk = DiskImage{};
        if (openDim(image, disk)) return DiskFormat::dim;
        uint32_t offsets[kD88Tracks];
        unsigned tracks = 0;
        uint32_t diskBytes = 0;
        if (d88Header(image, offsets, tracks, diskBytes)) return DiskFormat::d88;
    }
    if (openHds(image, disk, false)) return DiskFormat::hds;
    return DiskFormat::none;
}

uint64_t loadLimitOf(DiskFormat format, const ArchiveLimits& limits) {
    return format == DiskFormat::hds ? limits.memberBytes : std::min(kFloppyImageBytes, limits.memberBytes);
}

bool openDiskImage(const ImageReader& image, DiskImage& disk) {
    disk = DiskImage{};
    if (openRaw(image, disk)) return true;
    disk = DiskImage{};
    if (openDim(image, disk)) return true;
    disk = DiskImage{};
    if (openD88(image, disk)) return true;
    disk = DiskImage{};
    return openHds(image, disk, true);
}

ImageReader volumeReader(VolumeAccess& access) {
    auto read = [](void* user, uint64_t offset, void* buffer, std::size_t size) {
        const VolumeAccess& a = *static_cast<const VolumeAccess*>(user);
        const DiskVolume& v = *a.volume;
        if (v.unitBytes == 0) return readImage(*a.image, v.base + offset, buffer, size);
        auto* out = static_cast<uint8_t*>(buffer);
        while (size > 0) {
            const uint64_t unit = offset / v.unitBytes;
            const uint32_t into = static_cast<uint32_t>(offset % v.unitBytes);
            const std::size_t n = std::min<uint64_t>(size, v.unitBytes - into);
            if (unit >= v.unitAt.size()) return false;
            if (v.unitAt[unit] < 0) std::memset(out, 0, n);
            else if (!readImage(*a.image, static_cast<uint64_t>(v.unitAt[unit]) + into, out, n)) return false;
            out += n;
            offset += n;
            size -= n;
        }
        return true;
    };
    return ImageReader{read, &access, access.volume->size};
}

namespace {

struct VolumeWalk {
    const DiskImageVisitor* visitor;
    std::string prefix;  // "" or "partition1/"
};

bool fileOf(void* user, const FatFile& file, ByteSource bytes) {
    const VolumeWalk& walk = *static_cast<const VolumeWalk*>(user);
    ArchiveMember member;
    member.rawName = walk.prefix + file.path;
    member.regular = true;
    member.sizeKnown = true;
    member.size = file.size;
    member.dosStampKnown = true;
    member.dosDate = file.date;
    member.dosTime = file.time;
    return walk.visitor->file(walk.visitor->user, member, bytes);
}

void faultOf(void* user, const std::string& path, bool folder, FatFault fault) {
    const VolumeWalk& walk = *static_cast<const VolumeWalk*>(user);
    walk.visitor->fault(walk.visitor->user, walk.prefix + path, folder, fault);
}

}  // namespace

bool walkDiskImage(const ImageReader& image, const DiskImage& disk, const FatLimits& limits,
                   const DiskImageVisitor& visitor) {
    for (const DiskVolume& volume : disk.volumes) {
        VolumeAccess access{&image, &volume};
        const ImageReader reader = volumeReader(access);
        FatLayout layout;
        if (!readFatLayout(reader, layout)) {
            visitor.noFileSystem(visitor.user, volume.folder);
            continue;
        }
        VolumeWalk walk{&visitor, volume.folder.empty() ? "" : volume.folder + "/"};
        if (!walkFatVolume(reader, layout, limits, FatVisitor{fileOf, faultOf, &walk})) return false;
    }
    return true;
}
