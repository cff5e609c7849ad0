// Random access to the bytes of a disk image: a file system is not read in order,
// so an image is read where its sectors are, from memory (an image inside an
// archive, loaded whole within its limit) or from a file of its own (read where
// it is asked, never loaded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ImageReader {
    // Puts the size bytes at offset into the buffer: false when they are not all
    // there (past the end, or an I/O error).
    bool (*readAt)(void* user, uint64_t offset, void* buffer, std::size_t size) = nullptr;
    void* user = nullptr;
    uint64_t size = 0;  // the image's bytes
};

inline bool readImage(const ImageReader& image, uint64_t offset, void* buffer, std::size_t size) {
    if (offset > image.size || size > image.size - offset) return false;
    return size == 0 || image.readAt(image.user, offset, buffer, size);
}

// An image in memory: the block must outlive the reader. The size may say more
// than the block holds (an archive member whose head alone has been read): a read
// past the block fails.
struct ImageMemory {
    const uint8_t* data = nullptr;
    std::size_t have = 0;
};

inline ImageReader memoryImage(ImageMemory& memory, uint64_t size) {
    auto read = [](void* user, uint64_t offset, void* buffer, std::size_t n) {
        const ImageMemory& m = *static_cast<const ImageMemory*>(user);
        if (offset > m.have || n > m.have - offset) return false;
        std::memcpy(buffer, m.data + offset, n);
        return true;
    };
    return ImageReader{read, &memory, size};
}
