// The sources of bytes over a DOS stream and over memory.
#include "base/byte_source.h"

#include <cstring>

namespace {

std::ptrdiff_t readFile(void* user, void* buffer, std::size_t size) {
    DosFile& file = *static_cast<DosFile*>(user);
    std::size_t got = dosRead(buffer, 1, size, file);
    // Zero bytes alone may just be the end of the data; the stream's error state tells the two
    // apart.
    if (got == 0 && dosError(file)) return kSourceFailed;
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t readMemory(void* user, void* buffer, std::size_t size) {
    MemoryBytes& bytes = *static_cast<MemoryBytes*>(user);
    // Cannot wrap, since at grows only by n, which is capped here: with size 10 and at 8, a
    // request for 4 gives 2, then 0.
    std::size_t left = bytes.size - bytes.at;
    std::size_t n = size < left ? size : left;
    if (n > 0) std::memcpy(buffer, bytes.data + bytes.at, n);
    bytes.at += n;
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace

ByteSource fileSource(DosFile& file) { return ByteSource{readFile, &file, false}; }

ByteSource memorySource(MemoryBytes& bytes) { return ByteSource{readMemory, &bytes, false}; }
