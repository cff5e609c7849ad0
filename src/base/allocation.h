// The 64 KB rule of the program's memory: a block holds at most 65535 bytes, counted
// as the DOS program counted them, and a block that cannot be had is told as the
// event noMemory and given as nothing. Tests refuse chosen blocks through a filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "base/events.h"
#include "base/memory_hooks.h"

// A block may hold at most 65535 bytes. The size of an item is counted as the DOS
// program counted it (a pixel word 4 bytes, a row reference 4 bytes), so that the
// same pictures fit or fail whatever the host's pointer size. On failure the sink
// hears of it (noMemory with count and size) and the caller gets nothing.
bool allocationAllowed(uint16_t count, uint16_t size);

// A zero-filled block of items of T (at least one), allowed and told as count items
// of size bytes. items is count unless the block is counted in other units than its
// type (count * size bytes) or has spare items after those it counts.
template <class T>
std::unique_ptr<T[]> callocOrReport(uint16_t count, uint16_t size, const EventSink& events, std::size_t items) {
    std::unique_ptr<T[]> block;
    if (allocationAllowed(count, size)) block.reset(new (std::nothrow) T[items == 0 ? 1 : items]());
    if (!block) report(events, Event::noMemory, count, size);
    return block;
}

template <class T>
std::unique_ptr<T[]> callocOrReport(uint16_t count, uint16_t size, const EventSink& events) {
    return callocOrReport<T>(count, size, events, count);
}

// The same rule for a block of a picture, taken from the picture's hooks.
template <class T>
Block<T> blockOrReport(const MemoryHooks* hooks, uint16_t count, uint16_t size, const EventSink& events,
                       std::size_t items) {
    Block<T> block(nullptr, BlockRelease<T>{hooks});
    if (allocationAllowed(count, size)) block = allocateBlock<T>(hooks, items == 0 ? 1 : items);
    if (!block) report(events, Event::noMemory, count, size);
    return block;
}

template <class T>
Block<T> blockOrReport(const MemoryHooks* hooks, uint16_t count, uint16_t size, const EventSink& events) {
    return blockOrReport<T>(hooks, count, size, events, count);
}

// Tests refuse chosen allocations: the filter sees each request and returns false
// to make it fail as if memory had run out. nullptr removes the filter.
void setAllocationFilter(bool (*filter)(uint16_t count, uint16_t size));
