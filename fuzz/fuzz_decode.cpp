// Fuzz target: the rows of a PIC file in memory, as every host takes them: the row
// source over the bytes, every row pulled and every word of it read (the sanitizers
// catch a short row). A picture the decoder cannot finish ends with its result; one
// it finishes gives every row it announced, and none gives more. Pictures of more
// than a megapixel are refused by the limit, as a host's limit refuses them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/byte_source.h"
#include "lineproc/row_source.h"

// Every word of every row goes into it, so that none of the reads can be left out.
uint32_t rowWordSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    MemoryBytes bytes{data, size};
    RowSourceOptions options;
    options.maxPixels = uint64_t{1} << 20;
    RowSource rows;
    if (openRowSource(rows, memorySource(bytes), options) == PicResult::ok && prepareRows(rows) == PicResult::ok) {
        PicResult result = PicResult::ok;
        int32_t count = 0;
        while (const PixelWord* row = nextRow(rows, result)) {
            for (int32_t x = 0; x < rowWidth(rows); ++x) rowWordSum += row[x];
            ++count;
        }
        if (count > rowCount(rows) || (result == PicResult::ok && count != rowCount(rows))) std::abort();
    }
    closeRowSource(rows);
    return 0;
}
