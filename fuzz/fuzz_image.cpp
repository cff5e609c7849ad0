// Fuzz target: the disk image path as the program takes an image: its format
// told from its first bytes (as a member of an archive is), its volumes opened,
// every file system walked with small limits, each file's bytes read to their end
// (all of them, or a read that fails) and a PIC file's rows all pulled.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/disk_image.h"
#include "pull_rows.h"

namespace {

bool visit(void*, const ArchiveMember& member, ByteSource bytes) {
    PeekedSource peeked;
    peekSource(peeked, bytes);
    ByteSource source = peekedSource(peeked);
    if (peeked.have >= 3 && peeked.head[0] == 'P' && peeked.head[1] == 'I' && peeked.head[2] == 'C') {
        pullEveryRow(source);
        return true;
    }
    // A file gives its size, or fails.
    uint64_t got = 0;
    uint8_t buffer[4096];
    for (std::ptrdiff_t n; (n = source.read(source.user, buffer, sizeof buffer)) != 0;) {
        if (n < 0) return true;
        got += static_cast<uint64_t>(n);
    }
    if (got != member.size) std::abort();
    return true;
}

void fault(void*, const std::string&, bool, FatFault) {}
void noFileSystem(void*, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ImageMemory head{data, std::min(size, kDiskHeadBytes)};
    recogniseDiskImage(memoryImage(head, size));
    ImageMemory whole{data, size};
    const ImageReader image = memoryImage(whole, size);
    DiskImage disk;
    if (!openDiskImage(image, disk)) return 0;
    FatLimits limits;
    limits.depth = 8;
    limits.entries = 512;
    walkDiskImage(image, disk, limits, DiskImageVisitor{visit, fault, noFileSystem, nullptr});
    return 0;
}
