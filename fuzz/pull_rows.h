// What the container harnesses do with a PIC member: open it with a small pixel
// limit and pull every row, each row's words summed so that the reads are not
// left out by the compiler.
#pragma once

#include <cstdint>

#include "base/byte_source.h"
#include "lineproc/row_source.h"

inline uint32_t pulledRowWordSum = 0;

inline void pullEveryRow(ByteSource source) {
    RowSourceOptions options;
    options.maxPixels = uint64_t{1} << 18;
    RowSource rows;
    if (openRowSource(rows, source, options) == PicResult::ok && prepareRows(rows) == PicResult::ok) {
        PicResult result = PicResult::ok;
        while (const PixelWord* row = nextRow(rows, result))
            for (int32_t x = 0; x < rowWidth(rows); ++x) pulledRowWordSum += row[x];
    }
    closeRowSource(rows);
}
