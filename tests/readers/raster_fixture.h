// Reading a file the tests made, held in memory, through the readers; and the BMP
// files they make.
#pragma once

#include <cstdint>
#include <vector>

#include "readers/raster_image.h"

ReadResult readBytes(const std::vector<uint8_t>& bytes, RasterImage& image);

// Little-endian fields of 16 and 32 bits, added to the bytes.
void le16(std::vector<uint8_t>& out, uint32_t v);
void le32(std::vector<uint8_t>& out, uint32_t v);

// A Windows BMP with the 40-byte header: the colour table (blue, green, red, 0) and
// the rows as given, each already padded to four bytes.
std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& table,
                         const std::vector<uint8_t>& rows, uint32_t compression = 0, int32_t ppmX = 0,
                         int32_t ppmY = 0);

// A little-endian TIFF of about 130 bytes that claims an uncompressed 8-bit grey
// picture of the size in one strip, with a few bytes of pixels after its directory.
std::vector<uint8_t> tiffClaiming(uint32_t width, uint32_t height);
