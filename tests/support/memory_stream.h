// Bytes in memory read through a stream, as a file holding them would be read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos_file.h"

// A copy of the bytes and a stream over it, which must not outlive the copy. fmemopen
// takes no buffer of no bytes: no bytes read as one zero byte, which is no picture
// of any format either.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    DosFilePtr file;
    explicit MemoryStream(const std::vector<uint8_t>& data);
};
