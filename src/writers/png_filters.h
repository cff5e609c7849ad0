// The row filters of PNG (filter method 0) as the converter's files use them: every
// row stored as it is, every row less the row above (Up), or each row with the
// filter of the four (None, Sub, Up, Paeth) whose bytes, taken as signed, add up to
// the least (libpng's and Pillow's heuristic; Average, which seldom wins, is not
// tried). Both PNG writers filter through here, so that their rows are the same.
#pragma once

#include <cstdint>

enum class PngFilterChoice : uint8_t { none, up, adaptive };

// The filter types of a stored row's first byte.
enum PngFilterType : uint8_t { kPngFilterNone = 0, kPngFilterSub = 1, kPngFilterUp = 2, kPngFilterPaeth = 4 };

// The room filterPngRow needs beside its output: rows of rowBytes for the adaptive
// choice's trials, none for the others.
constexpr uint32_t pngFilterScratchBytes(PngFilterChoice choice, uint32_t rowBytes) {
    return choice == PngFilterChoice::adaptive ? rowBytes * 3 : 0;
}

// Filters the row of rowBytes samples (bytesPerPixel to a pixel, at least 1) against
// the row above (zeros above the first row) into stored: the filter byte, then the
// filtered samples. scratch holds pngFilterScratchBytes bytes.
void filterPngRow(PngFilterChoice choice, uint32_t bytesPerPixel, const uint8_t* row, const uint8_t* above,
                  uint32_t rowBytes, uint8_t* stored, uint8_t* scratch);
