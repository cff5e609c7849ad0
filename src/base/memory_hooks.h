// Where a picture's memory comes from: the allocator a host hands the library (a
// viewer's own pool, a test's allocator that fails on request), or the C allocator
// when it hands none. Every block a decoder holds is taken from its hooks and given
// back to them by the owner that took it, so a host can count, limit or fail every
// allocation of a picture.
//
// Blocks are zero-filled arrays of plain items (bytes, pixel words, slots, row
// pointers): they are made without constructors and released without destructors.
// A record with members that need their destructors (a picture record) is made with
// makeRecord, which runs its constructor in a hooked block and its destructor before
// the block goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

struct MemoryHooks {
    void* (*alloc)(void* user, std::size_t size) = nullptr;  // nullptr: the C allocator
    void (*release)(void* user, void* block) = nullptr;      // nullptr: the C allocator
    void* user = nullptr;                                    // handed to both
};

// bytes zero-filled bytes from the hooks (at least one byte is asked for), or
// nothing. hooks may be nullptr: the C allocator.
void* allocateZeroed(const MemoryHooks* hooks, std::size_t bytes);
// Gives back a block of allocateZeroed; nullptr does nothing.
void releaseBlock(const MemoryHooks* hooks, void* block);

// Gives a block back to the hooks it came from, which must outlive it.
template <class T>
struct BlockRelease {
    const MemoryHooks* hooks = nullptr;
    void operator()(T* block) const { releaseBlock(hooks, block); }
};

template <class T>
using Block = std::unique_ptr<T[], BlockRelease<T>>;

// items zero-filled items of T, or nothing when they cannot be had (or their size
// does not fit a size_t).
template <class T>
Block<T> allocateBlock(const MemoryHooks* hooks, std::size_t items) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "blocks hold plain items");
    if (items > SIZE_MAX / sizeof(T)) return Block<T>(nullptr, BlockRelease<T>{hooks});
    return Block<T>(static_cast<T*>(allocateZeroed(hooks, items * sizeof(T))), BlockRelease<T>{hooks});
}

// Destroys a record of makeRecord and gives its block back. The hooks are copied out
// first: the record may hold the very hooks it was made from.
template <class T>
struct RecordRelease {
    const MemoryHooks* hooks = nullptr;
    void operator()(T* record) const {
        MemoryHooks kept = hooks != nullptr ? *hooks : MemoryHooks{};
        record->~T();
        releaseBlock(&kept, record);
    }
};

template <class T>
using Record = std::unique_ptr<T, RecordRelease<T>>;

// A value-initialised T in a block of the hooks, or nothing. The record's deleter
// reads the hooks through the pointer when it runs, so they must outlive the record
// or live inside it.
template <class T>
Record<T> makeRecord(const MemoryHooks* hooks) {
    void* block = allocateZeroed(hooks, sizeof(T));
    if (block == nullptr) return Record<T>(nullptr, RecordRelease<T>{hooks});
    return Record<T>(new (block) T(), RecordRelease<T>{hooks});
}
