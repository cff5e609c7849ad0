// The default allocator and the zero-filling of hooked blocks.
#include "base/memory_hooks.h"

#include <cstdlib>
#include <cstring>

void* allocateZeroed(const MemoryHooks* hooks, std::size_t bytes) {
    // A request for nothing still asks for one byte: calloc may answer a size of zero with
    // nullptr, which the callers would take for a lack of memory.
    if (bytes == 0) bytes = 1;
    if (hooks == nullptr || hooks->alloc == nullptr) return std::calloc(1, bytes);
    void* block = hooks->alloc(hooks->user, bytes);
    // A host's alloc promises no zeros, so its block is cleared here; calloc's is zero already.
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
}

void releaseBlock(const MemoryHooks* hooks, void* block) {
    if (block == nullptr) return;
    if (hooks == nullptr || hooks->release == nullptr) {
        std::free(block);
        return;
    }
    // Hands back the same user pointer that alloc was given, so a host can find the pool the block
    // came from.
    hooks->release(hooks->user, block);
}
