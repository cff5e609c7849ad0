// Fuzz target: the archive path, as the program takes an archive: the container
// walk over the bytes (its first byte chooses whether the walk may seek, as it may
// in a file of its own, or reads a stream, as a member inside an archive), every
// member peeked at, a PIC member's rows all pulled, a member that is an archive
// walked in turn, three deep. Small limits, so that a bomb is refused as the
// program refuses one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/archive_loader.h"
#include "archive/archive_walk.h"
#include "base/byte_source.h"
#include "pull_rows.h"

namespace {

ArchiveLimits limits() {
    ArchiveLimits small;
    small.memberBytes = 1u << 20;
    small.members = 256;
    return small;
}

bool visit(void* user, const ArchiveMember& member, ByteSource bytes) {
    int depth = *static_cast<int*>(user);
    if (member.rawName.size() > 65535) std::abort();
    PeekedSource peeked;
    peekSource(peeked, bytes);
    if (peeked.have >= 3 && peeked.head[0] == 'P' && peeked.head[1] == 'I' && peeked.head[2] == 'C') {
        pullEveryRow(peekedSource(peeked));
    } else if (depth < 3 && looksLikeArchive(peeked.head, peeked.have)) {
        int inner = depth + 1;
        walkArchive(peekedSource(peeked), limits(), visit, &inner);
    }
    return true;
}

int64_t seekMemory(void* user, int64_t offset, int whence) {
    MemoryBytes& bytes = *static_cast<MemoryBytes*>(user);
    int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? int64_t(bytes.at) + offset : int64_t(bytes.size) + offset;
    if (to < 0 || to > int64_t(bytes.size)) return -1;
    bytes.at = static_cast<std::size_t>(to);
    return to;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static bool loaded = [] {
        setArchiveProvider(loadArchiveFunctions);
        return archiveFunctions() != nullptr;
    }();
    if (!loaded) std::abort();
    MemoryBytes bytes{data + 1, size - 1};
    int depth = 1;
    ArchiveSeek seek;
    if (data[0] & 1) seek = ArchiveSeek{seekMemory, &bytes};
    walkArchive(memorySource(bytes), limits(), visit, &depth, seek);
    return 0;
}
