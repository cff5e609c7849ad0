// The 64 KB rule and the filter that tests refuse blocks through.
#include "base/allocation.h"

namespace {

bool (*allocationFilter)(uint16_t, uint16_t) = nullptr;

}  // namespace

bool allocationAllowed(uint16_t count, uint16_t size) {
    if (static_cast<uint32_t>(count) * size > 0xFFFF) return false;
    return allocationFilter == nullptr || allocationFilter(count, size);
}

void setAllocationFilter(bool (*filter)(uint16_t, uint16_t)) { allocationFilter = filter; }
