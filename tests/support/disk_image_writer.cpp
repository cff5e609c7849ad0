/*
 * Builds a FAT volume as one string in memory and wraps that string as floppy or hard disk images.
 * The volume is made in passes: area offsets from the geometry, boot sector, a tree of nodes from
 * the paths, cluster numbers, then folder entries and file bytes. The offsets and FAT width kept
 * in the volume serve the building and also the later damage by setFatEntry and setEntryField, so
 * damage comes before the wrapping, which copies the bytes.
 */
#include "support/disk_image_writer.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Overwrites in place, low byte first, so the string must already reach at + width; a width above
// 4 would shift past the 32-bit value.
void putLittle(std::string& out, std::size_t at, std::size_t width, uint32_t value) {
    for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putBig(std::string& out, std::size_t at, std::size_t width, uint32_t value) {
    for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

// Children are indices into the node vector, because pointers would dangle when it grows. The root
// keeps cluster 0, having its own area outside the clusters.
struct Node {
    std::string path;  // "" for the root
    bool folder = false;
    const DiskFile* file = nullptr;
    std::vector<std::size_t> children;
    uint32_t cluster = 0, clusters = 0;
};

std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The 32-byte entry of a name: 8 bytes, then (Human68k) 10 more at 0x0C; 3 of extension.
void putName(std::string& out, std::size_t at, const std::string& name, FsKind kind) {
    // The last dot splits the name; a name without a dot, or whose last dot comes first, is all
    // base with no extension.
    std::size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
    base.resize(std::min<std::size_t>(base.size(), kind == FsKind::human68k ? 18 : 8));
    extension.resize(std::min<std::size_t>(extension.size(), 3));
    for (std::size_t i = 0; i < 8; ++i) out[at + i] = i < base.size() ? base[i] : ' ';
    for (std::size_t i = 0; i < 3; ++i) out[at + 8 + i] = i < extension.size() ? extension[i] : ' ';
    // A base of 10 bytes puts its last two at 0x0C and 0x0D; the longest, 18, ends at 0x15, just
    // before the time field at 0x16.
    for (std::size_t i = 8; i < base.size(); ++i) out[at + 12 + i - 8] = base[i];
    // A first byte of 0xE5 would mark the entry deleted, so FAT stores 0x05 in its place.
    if (static_cast<unsigned char>(out[at]) == 0xE5) out[at] = 0x05;
}

}  // namespace

FatGeometry floppyGeometry() { return FatGeometry{}; }

// The 32 root entries fill one sector, so the data starts at sector 1 + 2 + 1 = 4 and leaves 28
// clusters.
FatGeometry smallGeometry() {
    FatGeometry g;
    g.rootEntries = 32;
    g.sectors = 32;
    g.fatSectors = 1;
    return g;
}

// The data starts at sector 1 + 32 + 16 = 49, leaving 8143 clusters: enough for 16-bit FAT
// entries, and their 16290 bytes fit the 16 sectors of a FAT.
FatGeometry partitionGeometry() {
    FatGeometry g;
    g.rootEntries = 512;
    g.sectors = 8192;
    g.fatSectors = 16;
    g.media = 0xF7;
    return g;
}

// The files and folders have to fit the geometry's clusters, and the root's children its
// rootEntries. The caller's order of files is the order of entries within a folder.
FatVolumeImage fatVolume(FsKind kind, const std::vector<DiskFile>& files, const FatGeometry& g) {
    FatVolumeImage v;
    v.geometry = g;
    v.bytes.assign(std::size_t{g.sectors} * g.sectorBytes, '\0');
    v.clusterBytes = std::size_t{g.sectorBytes} * g.clusterSectors;
    v.fatOffset = std::size_t{g.reserved} * g.sectorBytes;
    const std::size_t rootOffset = v.fatOffset + std::size_t{g.fats} * g.fatSectors * g.sectorBytes;
    // The root area is rounded up to whole sectors. For the floppy, 192 entries take 6 sectors
    // after 1 reserved and 4 of FAT, so the data starts at sector 11.
    v.dataOffset = rootOffset + (std::size_t{g.rootEntries} * 32 + g.sectorBytes - 1) / g.sectorBytes * g.sectorBytes;
    const std::size_t clusters = (v.bytes.size() - v.dataOffset) / v.clusterBytes;
    // The cluster count alone decides the FAT width: the floppy's 1221 clusters give 12 bits. This
    // must be set before the first setFatEntry call.
    v.fatBits = clusters < 4085 ? 12 : 16;
    // The boot sector.
    std::string& b = v.bytes;
    if (kind == FsKind::human68k) {
        b[0] = 0x60;
        b[1] = 0x3C;
        std::memcpy(&b[2], "Hudson soft 2.00", 16);
        putBig(b, 0x12, 2, g.sectorBytes);
        b[0x14] = static_cast<char>(g.clusterSectors);
        b[0x15] = static_cast<char>(g.fats);
        putBig(b, 0x16, 2, g.reserved);
        putBig(b, 0x18, 2, g.rootEntries);
        putBig(b, 0x1A, 2, g.sectors);
        b[0x1C] = static_cast<char>(g.media);
        b[0x1D] = static_cast<char>(g.fatSectors);
    } else {
        b[0] = '\xEB';
        b[1] = 0x3C;
        b[2] = '\x90';
        std::memcpy(&b[3], "NEC 2.00", 8);
        putLittle(b, 0x0B, 2, g.sectorBytes);
        b[0x0D] = static_cast<char>(g.clusterSectors);
        putLittle(b, 0x0E, 2, g.reserved);
        b[0x10] = static_cast<char>(g.fats);
        putLittle(b, 0x11, 2, g.rootEntries);
        putLittle(b, 0x13, 2, g.sectors);
        b[0x15] = static_cast<char>(g.media);
        putLittle(b, 0x16, 2, g.fatSectors);
    }
    // The tree: folders named by the paths, in the order given.
    std::vector<Node> nodes(1);
    nodes[0].folder = true;
    std::map<std::string, std::size_t> byPath{{"", 0}};
    // Returns the node's index, making missing parents first: "A/B.PIC" alone also creates the
    // folder "A". A folder met again is reused, while a file given twice gets two entries. The
    // lambda takes itself as an argument because it cannot name itself.
    auto nodeOf = [&](const std::string& path, bool folder, const DiskFile* file, auto& self) -> std::size_t {
        auto found = byPath.find(path);
        if (found != byPath.end() && file == nullptr) return found->second;
        std::size_t parent = self(parentOf(path), true, nullptr, self);
        nodes.push_back(Node{path, folder, file, {}, 0, 0});
        const std::size_t index = nodes.size() - 1;
        nodes[parent].children.push_back(index);
        byPath[path] = index;
        return index;
    };
    for (const DiskFile& f : files) {
        const bool folder = !f.path.empty() && f.path.back() == '/';
        std::string path = folder ? f.path.substr(0, f.path.size() - 1) : f.path;
        if (folder) nodeOf(path, true, nullptr, nodeOf);
        else nodeOf(path, false, &f, nodeOf);
    }
    // Clusters: the folders first, then the files.
    uint32_t next = 2;
    auto fatSet = [&](uint32_t cluster, uint32_t value) { setFatEntry(v, cluster, value); };
    // Rounds up to whole clusters and takes the next ones in a row. Three clusters from 5 chain as
    // 5 to 6, 6 to 7, 7 to the end mark. A deleted file still takes its range, so its bytes stay
    // on the disk, but its FAT entries remain 0, which means free.
    auto allocate = [&](Node& n, std::size_t bytes, bool free) {
        n.clusters = static_cast<uint32_t>((bytes + v.clusterBytes - 1) / v.clusterBytes);
        if (n.clusters == 0) return;
        n.cluster = next;
        next += n.clusters;
        if (free) return;
        for (uint32_t k = 0; k < n.clusters; ++k) fatSet(n.cluster + k, k + 1 < n.clusters ? n.cluster + k + 1 : 0xFFFF);
    };
    // Two entries more than the children, for "." and "..": with 31 children that is 1056 bytes,
    // so two clusters of 1024.
    for (std::size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].folder) allocate(nodes[i], (nodes[i].children.size() + 2) * 32, false);
    for (std::size_t i = 1; i < nodes.size(); ++i)
        if (!nodes[i].folder) allocate(nodes[i], nodes[i].file->bytes.size(), nodes[i].file->deleted);
    // The first two FAT entries belong to no cluster, which is why numbering starts at 2; entry 0
    // carries the media byte in its low bits.
    fatSet(0, 0xFF00u | g.media);
    fatSet(1, 0xFFFF);
    // The entries and the files' bytes.
    auto folderStart = [&](const Node& n) { return n.path.empty() ? rootOffset : v.dataOffset + (n.cluster - 2) * v.clusterBytes; };
    for (Node& n : nodes) {
        if (!n.folder) {
            std::memcpy(&b[v.dataOffset + (n.cluster - 2) * v.clusterBytes], n.file->bytes.data(), n.file->bytes.size());
            continue;
        }
        // Cluster 2 is the first of the data area, so on the floppy cluster 5 starts at 11264 + 3
        // * 1024 = 14336.
        std::size_t at = folderStart(n);
        if (!n.path.empty()) {
            for (int dot = 0; dot < 2; ++dot) {
                std::memset(&b[at], ' ', 11);
                b[at] = '.';
                if (dot == 1) b[at + 1] = '.';
                b[at + 0x0B] = 0x10;
                // "." points to the folder itself and ".." to its parent; below the root that is
                // 0, the value FAT expects there.
                putLittle(b, at + 0x1A, 2, dot == 0 ? n.cluster : nodes[byPath[parentOf(n.path)]].cluster);
                at += 32;
            }
        }
        for (std::size_t c : n.children) {
            const Node& child = nodes[c];
            std::string name = child.path.substr(child.path.rfind('/') == std::string::npos ? 0 : child.path.rfind('/') + 1);
            putName(b, at, name, kind);
            b[at + 0x0B] = child.folder ? 0x10 : 0x20;
            const DiskFile* f = child.file;
            putLittle(b, at + 0x16, 2, f ? f->dosTime : 0x20A3);
            putLittle(b, at + 0x18, 2, f ? f->dosDate : 0x2A43);
            putLittle(b, at + 0x1A, 2, child.cluster);
            putLittle(b, at + 0x1C, 4, f ? static_cast<uint32_t>(f->bytes.size()) : 0);
            // Has to follow putName, which writes this byte; the rest of the name, the cluster and
            // the size stay readable.
            if (f && f->deleted) b[at] = '\xE5';
            v.entryAt[child.path] = at;
            v.firstCluster[child.path] = child.cluster;
            at += 32;
        }
    }
    return v;
}

void setFatEntry(FatVolumeImage& v, uint32_t cluster, uint32_t value) {
    const std::size_t fatBytes = std::size_t{v.geometry.fatSectors} * v.geometry.sectorBytes;
    for (uint32_t f = 0; f < v.geometry.fats; ++f) {
        const std::size_t fat = v.fatOffset + f * fatBytes;
        if (v.fatBits == 16) {
            putLittle(v.bytes, fat + 2 * cluster, 2, value & 0xFFFF);
            continue;
        }
        // Two 12-bit entries share three bytes. Cluster 4 is the low 12 bits of the pair at byte
        // 6, cluster 5 the high 12 bits of the pair at byte 7; the mask keeps the four bits of the
        // neighbour.
        const std::size_t at = fat + cluster + cluster / 2;
        uint32_t pair = static_cast<unsigned char>(v.bytes[at]) | static_cast<unsigned char>(v.bytes[at + 1]) << 8;
        pair = cluster & 1 ? (pair & 0x000F) | (value & 0xFFF) << 4 : (pair & 0xF000) | (value & 0xFFF);
        putLittle(v.bytes, at, 2, pair);
    }
}

// The path is written without a trailing '/', and an unknown one throws std::out_of_range. Offset
// 0x1C with width 4, for example, changes the file size.
void setEntryField(FatVolumeImage& v, const std::string& path, std::size_t offset, std::size_t width, uint32_t value) {
    putLittle(v.bytes, v.entryAt.at(path) + offset, width, value);
}

std::string xdfImage(const FatVolumeImage& volume) { return volume.bytes; }

std::string dimImage(const FatVolumeImage& volume) {
    constexpr std::size_t track = 8 * 1024;
    std::string header(256, '\0');
    header[0] = 0;  // 2HD
    std::memcpy(&header[0xAB], "DIFC HEADER  ", 13);
    std::string tracks;
    for (std::size_t t = 0; t < 154 && (t + 1) * track <= volume.bytes.size(); ++t) {
        const std::string bytes = volume.bytes.substr(t * track, track);
        // The track's flag stays 0 and no bytes are added, so later tracks move up in the file.
        if (bytes.find_first_not_of('\0') == std::string::npos) continue;  // absent: read as zeros
        header[1 + t] = 1;
        tracks += bytes;
    }
    return header + tracks;
}

std::string d88Image(const FatVolumeImage& volume) {
    constexpr std::size_t sector = 1024, perTrack = 8;
    const std::size_t tracks = std::min<std::size_t>(154, volume.bytes.size() / (sector * perTrack));
    std::string out(0x2B0, '\0');
    std::memcpy(&out[0], "TOVIX TEST", 10);
    out[0x1B] = 0x20;  // 2HD
    for (std::size_t t = 0; t < tracks; ++t) {
        // The table holds where the track's first sector header will land, so it is taken before
        // the sectors are appended.
        putLittle(out, 0x20 + 4 * t, 4, static_cast<uint32_t>(out.size()));
        // The sectors in the order a formatter with interleave 2 leaves them.
        for (std::size_t k = 0; k < perTrack; ++k) {
            // Gives the sector numbers 1, 3, 5, 7, 2, 4, 6, 8. The data below is picked by this
            // number, so the contents still match their headers.
            const std::size_t r = (k * 2) % perTrack + (k * 2) / perTrack + 1;
            std::string h(16, '\0');
            h[0] = static_cast<char>(t / 2);
            h[1] = static_cast<char>(t % 2);
            h[2] = static_cast<char>(r);
            h[3] = 3;  // 1024 bytes
            putLittle(h, 4, 2, perTrack);
            putLittle(h, 14, 2, sector);
            out += h + volume.bytes.substr((t * perTrack + r - 1) * sector, sector);
        }
    }
    putLittle(out, 0x1C, 4, static_cast<uint32_t>(out.size()));
    return out;
}

std::string hdsImage(const FatVolumeImage& partition) {
    constexpr std::size_t record = 1024, first = 32;
    std::string out(first * record, '\0');
    std::memcpy(&out[0], "X68SCSI1", 8);
    putBig(out, 8, 2, 512);
    // The string still holds just the 32 KiB before the partition here, so the sum is the whole
    // disk: 16448 blocks of 512 for an 8 MiB partition, and 8224 records of 1024 below.
    putBig(out, 10, 4, static_cast<uint32_t>((out.size() + partition.bytes.size()) / 512));
    std::memcpy(&out[0x800], "X68K", 4);
    putBig(out, 0x804, 4, static_cast<uint32_t>((out.size() + partition.bytes.size()) / record));
    std::memcpy(&out[0x810], "Human68k", 8);
    putBig(out, 0x818, 4, first);
    putBig(out, 0x81C, 4, static_cast<uint32_t>(partition.bytes.size() / record));
    return out + partition.bytes;
}
