// Where a picture's bytes come from: a file, a block of memory, or a host's read
// operation (a viewer's device, a Python file object, an archive member, a
// browser's buffer). The decoder asks for bytes in blocks and never seeks.
//
// A read gives the number of bytes it put into the buffer (at most size), 0 at the
// end of the data, kSourceFailed when the data cannot be read (an I/O error, a
// directory), or kSourceWaiting when no bytes are there yet but more will come (a
// host that is handed its file piece by piece): the decoder then gives back what it
// was doing and is asked again later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_file.h"

inline constexpr std::ptrdiff_t kSourceFailed = -1;
inline constexpr std::ptrdiff_t kSourceWaiting = -2;

struct ByteSource {
    std::ptrdiff_t (*read)(void* user, void* buffer, std::size_t size) = nullptr;
    void* user = nullptr;
    bool mayWait = false;  // the read may give kSourceWaiting: decode so that it can resume
};

// Reads a DOS stream, which must outlive the source: a failed read after some bytes
// gives those bytes, and the failure at the next read.
ByteSource fileSource(DosFile& file);

// The bytes of a block of memory, which must outlive the source.
struct MemoryBytes {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;  // the next byte to give
};
ByteSource memorySource(MemoryBytes& bytes);
