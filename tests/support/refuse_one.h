// An allocation filter (setAllocationFilter, base/allocation.h) that refuses one
// chosen request, for the tests of what a unit does when memory runs out: the
// request of refusedCount items of refusedSize bytes (of any size when refusedSize
// is 0) fails, every other one goes through. A test sets the two before the filter.
#pragma once

#include <cstdint>

inline uint16_t refusedCount = 0;
inline uint16_t refusedSize = 0;

inline bool refuseOne(uint16_t count, uint16_t size) {
    return !(count == refusedCount && (refusedSize == 0 || size == refusedSize));
}
