// Ordered-dither colour reduction to 8, 16 or 256 colours. The reducers keep the
// colour bytes of each pixel word and write the colour number into its index byte.
#pragma once

#include <array>
#include <cstdint>

#include "lineproc/line_processing.h"

// The five 8x8 threshold patterns (values 0 to 63), row by row: pattern 0 is the 8x8
// Bayer matrix, patterns 1 to 4 repeat a 4x4 block.
extern const std::array<uint8_t, 64> ditherPatterns[5];

// The fixed 16-entry palettes of the 8- and 16-colour reductions (3 bytes an entry).
extern const uint8_t palette8[16 * 3];
extern const uint8_t palette16[16 * 3];

// Builds the threshold tables from the pattern in the high byte of the request,
// chooses the reducer by its low byte (3: 8 colours, 4: 16, otherwise 256) and gives
// the palette of the reduced colours; nothing (after the noMemory event) when the
// 256-colour palette cannot be had.
const uint8_t* setupDither(LineProcessing& lines, uint16_t request);

void ditherTo8(LineProcessing& lines, PixelWord* line);
void ditherTo16(LineProcessing& lines, PixelWord* line);
void ditherTo256(LineProcessing& lines, PixelWord* line);
