// Reading a file the tests made, held in memory, through the readers.
#pragma once

#include <cstdint>
#include <vector>

#include "readers/raster_image.h"

ReadResult readBytes(const std::vector<uint8_t>& bytes, RasterImage& image);
