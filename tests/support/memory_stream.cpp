/*
 * Copies the bytes first, then opens a read-only stream over that copy.
 */
#include "support/memory_stream.h"

#include <cstdio>

MemoryStream::MemoryStream(const std::vector<uint8_t>& data)
    : bytes(data.empty() ? std::vector<uint8_t>{0} : data), file(dosAdopt(::fmemopen(bytes.data(), bytes.size(), "rb"))) {}
