// LZH archives written by the tests themselves: stored members ("-lh0-") under
// level-0 headers, the form of the oldest LHarc archives, with the names' bytes as
// given (Shift-JIS, a path with '\' or '/', or a hostile one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LzhMember {
    std::string name;      // the bytes of the stored name
    std::string bytes;
    uint16_t dosDate = 0x2A43;  // 2001-02-03
    uint16_t dosTime = 0x20A3;  // 04:05:06
};

std::string lzhArchive(const std::vector<LzhMember>& members);
