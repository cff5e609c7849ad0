// The readers on bytes in memory, through a stream as a file gives it.
#include "readers/raster_fixture.h"

#include <cstdio>

ReadResult readBytes(const std::vector<uint8_t>& bytes, RasterImage& image) {
    // fmemopen takes no buffer of no bytes: one zero byte is no picture either.
    std::vector<uint8_t> copy = bytes.empty() ? std::vector<uint8_t>{0} : bytes;
    DosFilePtr file = dosAdopt(::fmemopen(copy.data(), copy.size(), "rb"));
    return readRaster(*file, image);
}
