// The FAT reader of Human68k and MS-DOS volumes. The layouts, as this reader
// takes them (offsets in bytes):
//
// The boot sector, the first sector of the volume. Human68k keeps its numbers
// big-endian, as the 68000 reads them, after the branch at 0 and a 16-byte name;
// MS-DOS keeps them little-endian in its BIOS parameter block after the 3-byte jump
// and an 8-byte name. An X68000 disk whose boot sector begins with the 68000's
// BRA.S (0x60) is Human68k's, whichever of the two it carries (disks made by later
// tools carry MS-DOS's numbers after a 68000 branch).
//
//   field                 Human68k        MS-DOS
//   bytes per sector      0x12 word BE    0x0B word LE
//   sectors per cluster   0x14 byte       0x0D byte
//   FATs                  0x15 byte       0x10 byte
//   reserved sectors      0x16 word BE    0x0E word LE
//   root folder entries   0x18 word BE    0x11 word LE
//   sectors (16 bits)     0x1A word BE    0x13 word LE
//   media byte            0x1C byte       0x15 byte
//   sectors per FAT       0x1D byte       0x16 word LE
//   sectors (32 bits,     0x20 long BE    0x20 long LE
//     when the word is 0)
//
// A floppy without these numbers (Human68k's oldest 2HD disks) is told by the
// media byte at the head of its FAT, with the layout that byte stands for:
//
//   media  volume bytes  sector  cluster  reserved  FATs  root  sectors  FAT
//   0xFE   1,261,568     1024    1        1         2     192   1232     2
//
// Then the reserved sectors, the FATs one after the other, the root folder (its
// entries rounded up to whole sectors) and the clusters, the first numbered 2. A
// FAT holds 12 bits a cluster below 4085 clusters, else 16; 0 is a free cluster,
// 0xFF7 (0xFFF7) a bad one and 0xFF8 (0xFFF8) and above the end of a chain.
//
// A folder entry, 32 bytes (little-endian in both):
//
//   0x00  8  name, padded with spaces; 0xE5 first: a deleted entry; 0x00 first:
//            the end of the folder; 0x05 first: a name whose first byte is 0xE5
//   0x08  3  extension, padded with spaces
//   0x0B  1  attributes: 0x08 volume label, 0x10 folder (0x0F: a long-name part)
//   0x0C 10  Human68k: 10 more bytes of the name, padded with NULs; MS-DOS: not
//            the name's
//   0x16  2  time: hours << 11 | minutes << 5 | seconds / 2
//   0x18  2  date: (year - 1980) << 9 | month << 5 | day
//   0x1A  2  first cluster (0: none; in a folder's ".." entry, the root)
//   0x1C  4  size in bytes (0 for a folder)
#include "archive/fat_volume.h"

#include <algorithm>
#include <vector>

namespace {

// Where one boot sector keeps its numbers; the width of the FAT's sector count.
struct BootFields {
    bool bigEndian;
    unsigned sectorBytes, clusterSectors, fats, reserved, rootEntries, sectors16, media, fatSectors;
    unsigned fatSectorsWidth, sectors32;
};
constexpr BootFields kHuman68kBoot{true, 0x12, 0x14, 0x15, 0x16, 0x18, 0x1A, 0x1C, 0x1D, 1, 0x20};
constexpr BootFields kMsdosBoot{false, 0x0B, 0x0D, 0x10, 0x0E, 0x11, 0x13, 0x15, 0x16, 2, 0x20};

// A layout told by the media byte alone.
struct MediaLayout {
    uint8_t media;
    uint64_t volumeBytes;
    uint32_t sectorBytes, clusterSectors, reserved, fats, rootEntries, sectors, fatSectors;
};
constexpr MediaLayout kMediaLayouts[] = {
    {0xFE, 1261568, 1024, 1, 1, 2, 192, 1232, 2},  // X68000 2HD
};

constexpr unsigned kEntryBytes = 32;
constexpr uint32_t kMaxClusters = 65524;        // FAT16's last; no FAT32
constexpr uint32_t kMaxFolderBytes = 65536 * kEntryBytes;

uint32_t fieldAt(const uint8_t* b, unsigned at, unsigned width, bool big) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = big ? v << 8 | b[at + i] : v | uint32_t{b[at + i]} << (8 * i);
    return v;
}

bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The layout of the numbers, checked against themselves and the volume's size.
bool layoutOf(uint32_t sectorBytes, uint32_t clusterSectors, uint32_t fats, uint32_t reserved, uint32_t rootEntries,
              uint64_t sectors, uint32_t fatSectors, uint64_t volumeBytes, FatLayout& layout) {
    if (!powerOfTwo(sectorBytes) || sectorBytes < 128 || sectorBytes > 8192) return false;
    if (!powerOfTwo(clusterSectors) || clusterSectors > 128 || sectorBytes * clusterSectors > 65536) return false;
    if (fats < 1 || fats > 4 || reserved < 1 || rootEntries < 1 || fatSectors < 1 || sectors == 0) return false;
    layout.sectorBytes = sectorBytes;
    layout.clusterBytes = sectorBytes * clusterSectors;
    layout.fatOffset = uint64_t{reserved} * sectorBytes;
    layout.fatBytes = fatSectors * sectorBytes;
    layout.rootOffset = layout.fatOffset + uint64_t{fats} * layout.fatBytes;
    layout.rootEntries = rootEntries;
    const uint64_t rootBytes = (uint64_t{rootEntries} * kEntryBytes + sectorBytes - 1) / sectorBytes * sectorBytes;
    layout.dataOffset = layout.rootOffset + rootBytes;
    // The clusters the numbers give, as far as the volume holds them.
    const uint64_t end = std::min(sectors * sectorBytes, volumeBytes);
    if (sectors > (uint64_t{1} << 32) || layout.dataOffset >= end) return false;
    uint64_t clusters = (end - layout.dataOffset) / layout.clusterBytes;
    if (clusters == 0) return false;
    // FAT12 or FAT16 by the count of clusters the numbers give, as MS-DOS tells.
    layout.fatBits = (sectors * sectorBytes - layout.dataOffset) / layout.clusterBytes < 4085 ? 12 : 16;
    if (clusters > kMaxClusters) clusters = kMaxClusters;
    // And as far as the FAT has entries for them.
    const uint64_t entries = uint64_t{layout.fatBytes} * 8 / layout.fatBits;
    if (entries < 3) return false;
    layout.clusters = static_cast<uint32_t>(std::min<uint64_t>(clusters, entries - 2));
    return true;
}

bool layoutFromBoot(const uint8_t* boot, const BootFields& f, uint64_t volumeBytes, FatLayout& layout) {
    auto at = [&](unsigned offset, unsigned width) { return fieldAt(boot, offset, width, f.bigEndian); };
    uint64_t sectors = at(f.sectors16, 2);
    if (sectors == 0) sectors = at(f.sectors32, 4);
    return layoutOf(at(f.sectorBytes, 2), at(f.clusterSectors, 1), at(f.fats, 1), at(f.reserved, 2),
                    at(f.rootEntries, 2), sectors, at(f.fatSectors, f.fatSectorsWidth), volumeBytes, layout);
}

// The FAT's first byte repeats the media byte: 0xF0 and above.
bool fatHeadFits(const ImageReader& volume, const FatLayout& layout) {
    uint8_t head[3];
    return readImage(volume, layout.fatOffset, head, sizeof head) && head[0] >= 0xF0 && head[1] == 0xFF;
}

// One walk over a volume.
struct Walker {
    const ImageReader& volume;
    const FatLayout& layout;
    const FatLimits& limits;
    const FatVisitor& visitor;
    std::vector<uint8_t> fat;         // the first FAT, as far as it has clusters' entries
    std::vector<uint8_t> owned;       // a cluster that a file or folder holds already
    std::vector<uint32_t> chainMark;  // the chain that took a cluster last, to see a loop
    uint32_t chainNumber = 0;
    std::vector<uint32_t> above;      // the first clusters of the folders above (0: the root)
    uint32_t entries = 0;
    bool ended = false;               // the visitor, or the entries' limit, ended the walk
};

uint32_t nextCluster(const Walker& w, uint32_t cluster) {
    if (w.layout.fatBits == 16) {
        std::size_t at = std::size_t{cluster} * 2;
        return at + 1 < w.fat.size() ? uint32_t{w.fat[at]} | uint32_t{w.fat[at + 1]} << 8 : 0;
    }
    std::size_t at = std::size_t{cluster} + cluster / 2;
    if (at + 1 >= w.fat.size()) return 0;
    uint32_t pair = uint32_t{w.fat[at]} | uint32_t{w.fat[at + 1]} << 8;
    return cluster & 1 ? pair >> 4 : pair & 0xFFF;
}

enum class Chain { whole, loops, leaves, crossLinked };

// The chain from its first cluster to its end (or to limit clusters, a folder's
// most): every link is followed, so that a loop or a link out of the volume is seen
// wherever it is. Its clusters become owned only when it is whole.
Chain followChain(Walker& w, uint32_t first, uint32_t limit, std::vector<uint32_t>& chain) {
    const uint32_t endMark = w.layout.fatBits == 16 ? 0xFFF8 : 0xFF8;
    const uint32_t last = w.layout.clusters + 1;
    chain.clear();
    if (++w.chainNumber == 0) {
        std::fill(w.chainMark.begin(), w.chainMark.end(), 0);
        w.chainNumber = 1;
    }
    Chain result = Chain::whole;
    for (uint32_t c = first; chain.size() < limit;) {
        if (c < 2 || c > last) { result = Chain::leaves; break; }
        if (w.chainMark[c] == w.chainNumber) { result = Chain::loops; break; }
        if (w.owned[c]) { result = Chain::crossLinked; break; }
        w.chainMark[c] = w.chainNumber;
        chain.push_back(c);
        uint32_t next = nextCluster(w, c);
        if (next >= endMark) break;
        c = next;
    }
    if (result == Chain::whole)
        for (uint32_t c : chain) w.owned[c] = 1;
    return result;
}

FatFault faultOf(Chain chain) {
    switch (chain) {
        case Chain::loops: return FatFault::chainLoops;
        case Chain::crossLinked: return FatFault::crossLinked;
        default: return FatFault::chainLeaves;
    }
}

void trimEnd(std::string& text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
}

// The entry's name: its stored bytes, the extension after a dot.
std::string entryName(const uint8_t* entry, FatFlavour flavour) {
    std::string base(reinterpret_cast<const char*>(entry), 8);
    if (flavour == FatFlavour::human68k) base.append(reinterpret_cast<const char*>(entry + 12), 10);
    trimEnd(base);
    if (!base.empty() && base[0] == '\x05') base[0] = '\xE5';
    std::string extension(reinterpret_cast<const char*>(entry + 8), 3);
    trimEnd(extension);
    std::string name = extension.empty() ? base : base + "." + extension;
    // A name is one part of a path: no separator of ours, no control byte (the
    // second byte of a Shift-JIS character is 0x40 or above).
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '/') c = '_';
    return name.empty() ? "_" : name;
}

// A file's bytes along its chain, clusters that follow one another read at once.
struct FileBytes {
    const Walker* walker;
    const std::vector<uint32_t>* chain;
    uint32_t size;
    uint32_t given = 0;
};

std::ptrdiff_t readFile(void* user, void* buffer, std::size_t size) {
    FileBytes& f = *static_cast<FileBytes*>(user);
    const FatLayout& layout = f.walker->layout;
    if (f.given >= f.size || size == 0) return 0;
    const std::size_t index = f.given / layout.clusterBytes;
    const uint32_t into = f.given % layout.clusterBytes;
    std::size_t run = 1;
    const std::vector<uint32_t>& chain = *f.chain;
    while (index + run < chain.size() && chain[index + run] == chain[index] + run &&
           uint64_t{run} * layout.clusterBytes < size + into)
        ++run;
    std::size_t n = std::min<uint64_t>({uint64_t{f.size} - f.given, uint64_t{run} * layout.clusterBytes - into, size});
    const uint64_t at = layout.dataOffset + uint64_t{chain[index] - 2} * layout.clusterBytes + into;
    if (!readImage(f.walker->volume, at, buffer, n)) return kSourceFailed;
    f.given += static_cast<uint32_t>(n);
    return static_cast<std::ptrdiff_t>(n);
}

void walkFolder(Walker& w, const std::vector<uint8_t>& folder, const std::string& prefix, int depth);

// A folder's entries: the root's place, or its chain read whole.
void walkSubfolder(Walker& w, const uint8_t* entry, const std::string& path, int depth) {
    const uint32_t first = uint32_t{entry[0x1A]} | uint32_t{entry[0x1B]} << 8;
    auto fault = [&](FatFault why) { w.visitor.fault(w.visitor.user, path, true, why); };
    if (first == 0 || std::find(w.above.begin(), w.above.end(), first) != w.above.end()) return fault(FatFault::holdsItself);
    if (depth > w.limits.depth) return fault(FatFault::tooDeep);
    std::vector<uint32_t> chain;
    Chain result = followChain(w, first, std::max<uint32_t>(1, kMaxFolderBytes / w.layout.clusterBytes), chain);
    if (result != Chain::whole) return fault(faultOf(result));
    std::vector<uint8_t> bytes(chain.size() * std::size_t{w.layout.clusterBytes});
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const uint64_t at = w.layout.dataOffset + uint64_t{chain[i] - 2} * w.layout.clusterBytes;
        if (!readImage(w.volume, at, bytes.data() + i * w.layout.clusterBytes, w.layout.clusterBytes))
            return fault(FatFault::chainLeaves);
    }
    w.above.push_back(first);
    walkFolder(w, bytes, path + "/", depth);
    w.above.pop_back();
}

void visitFile(Walker& w, const uint8_t* entry, const std::string& path) {
    FatFile file;
    file.path = path;
    file.time = static_cast<uint16_t>(entry[0x16] | entry[0x17] << 8);
    file.date = static_cast<uint16_t>(entry[0x18] | entry[0x19] << 8);
    const uint32_t first = uint32_t{entry[0x1A]} | uint32_t{entry[0x1B]} << 8;
    file.size = fieldAt(entry, 0x1C, 4, false);
    auto fault = [&](FatFault why) { w.visitor.fault(w.visitor.user, path, false, why); };
    const uint64_t clusterBytes = w.layout.clusterBytes;
    const uint64_t wanted = (uint64_t{file.size} + clusterBytes - 1) / clusterBytes;
    if (wanted > w.layout.clusters || (file.size > 0 && first == 0)) return fault(FatFault::sizePastEnd);
    std::vector<uint32_t> chain;
    if (wanted > 0) {
        // A chain longer than the size needs gives the size's clusters.
        Chain result = followChain(w, first, UINT32_MAX, chain);
        if (result != Chain::whole) return fault(faultOf(result));
        if (chain.size() < wanted) return fault(FatFault::sizePastEnd);
        chain.resize(static_cast<std::size_t>(wanted));
    }
    FileBytes bytes{&w, &chain, file.size};
    if (!w.visitor.file(w.visitor.user, file, ByteSource{readFile, &bytes, false})) w.ended = true;
}

void walkFolder(Walker& w, const std::vector<uint8_t>& folder, const std::string& prefix, int depth) {
    for (std::size_t at = 0; at + kEntryBytes <= folder.size() && !w.ended; at += kEntryBytes) {
        const uint8_t* entry = folder.data() + at;
        if (entry[0] == 0x00) break;
        const uint8_t attributes = entry[0x0B];
        if (entry[0] == 0xE5 || attributes == 0x0F || (attributes & 0x08) != 0) continue;
        if (entry[0] == '.' && (entry[1] == ' ' || (entry[1] == '.' && entry[2] == ' '))) continue;
        if (++w.entries > w.limits.entries) {
            w.visitor.fault(w.visitor.user, prefix, true, FatFault::tooMany);
            w.ended = true;
            return;
        }
        const std::string path = prefix + entryName(entry, w.layout.flavour);
        if (attributes & 0x10) walkSubfolder(w, entry, path, depth + 1);
        else visitFile(w, entry, path);
    }
}

}  // namespace

bool readFatLayout(const ImageReader& volume, FatLayout& layout) {
    uint8_t boot[0x24];
    if (!readImage(volume, 0, boot, sizeof boot)) return false;
    layout = FatLayout{};
    const bool human68k = boot[0] == 0x60;
    layout.flavour = human68k ? FatFlavour::human68k : FatFlavour::msdos;
    for (const BootFields* fields : {human68k ? &kHuman68kBoot : nullptr, &kMsdosBoot}) {
        if (fields == nullptr) continue;
        FatLayout found = layout;
        if (layoutFromBoot(boot, *fields, volume.size, found) && fatHeadFits(volume, found)) {
            layout = found;
            return true;
        }
    }
    for (const MediaLayout& m : kMediaLayouts) {
        if (volume.size != m.volumeBytes) continue;
        FatLayout found = layout;
        uint8_t media = 0;
        if (layoutOf(m.sectorBytes, m.clusterSectors, m.fats, m.reserved, m.rootEntries, m.sectors, m.fatSectors,
                     volume.size, found) &&
            readImage(volume, found.fatOffset, &media, 1) && media == m.media && fatHeadFits(volume, found)) {
            layout = found;
            return true;
        }
    }
    return false;
}

bool walkFatVolume(const ImageReader& volume, const FatLayout& layout, const FatLimits& limits,
                   const FatVisitor& visitor) {
    Walker w{volume, layout, limits, visitor, {}, {}, {}, 0, {}, 0, false};
    const uint64_t fatNeeded = (uint64_t{layout.clusters} + 2) * layout.fatBits / 8 + 2;
    w.fat.resize(static_cast<std::size_t>(std::min<uint64_t>(fatNeeded, layout.fatBytes)));
    if (!readImage(volume, layout.fatOffset, w.fat.data(), w.fat.size())) w.fat.assign(w.fat.size(), 0);
    w.owned.assign(std::size_t{layout.clusters} + 2, 0);
    w.chainMark.assign(std::size_t{layout.clusters} + 2, 0);
    std::vector<uint8_t> root(std::size_t{layout.rootEntries} * kEntryBytes);
    if (!readImage(volume, layout.rootOffset, root.data(), root.size())) {
        visitor.fault(visitor.user, "", true, FatFault::chainLeaves);
        return true;
    }
    w.above.push_back(0);
    walkFolder(w, root, "", 0);
    return !w.ended || w.entries > limits.entries;
}
