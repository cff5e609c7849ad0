// Fuzz target: one conversion in memory. The rows of the PIC file, decided as the
// run decides them, go into the writer the option bytes choose, whose outputs go
// into memory; the output is committed when every write went through, and never
// otherwise. Pictures of more than a megapixel are refused by the limit.
//
//   byte 0   bits 0-2 format (TIF, BMP, Q0, PMT, PMY, DJP, PNG, TIF), bit 3
//            Motorola TIFF, bit 4 IPR info file, bit 5 keep the /MM/ header, bit 6
//            copy the date (2001-03-04 12:00:00, as if it were the input's)
//   byte 1   bits 0-2 widening divisor (0 off, 1-5, 6 and 7 off), bits 3-4 dither
//            colours (off, 8, 16, 256), bits 5-7 pattern (0-4, 5-7 none given)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/memory_output.h"
#include "cli/convert.h"
#include "lineproc/dither.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const char* const names[8] = {"tif", "bmp", "q0", "pmt", "pmy", "djp", "png", "tif"};
    static const uint16_t ditherBits[4] = {0, 3, 4, 8};
    if (size < 2) return 0;
    RunOptions options;
    options.format = formatNamed(names[data[0] & 7]);
    options.tiffMotorola = (data[0] & 0x08) != 0;
    options.infoIpr = (data[0] & 0x10) != 0;
    options.keepMmHeader = (data[0] & 0x20) != 0;
    options.copyDate = (data[0] & 0x40) != 0;
    const int widen = data[1] & 7, pattern = data[1] >> 5, bits = ditherBits[(data[1] >> 3) & 3];
    options.ditherRequest = static_cast<uint16_t>(bits == 0 || pattern > 4 ? bits : bits | pattern << 8);
    MemoryBytes bytes{data + 2, size - 2};
    RowSourceOptions open;
    open.maxPixels = uint64_t{1} << 20;
    RowSource rows;
    MemoryOutput memory;
    const OutputSink sink = memoryOutputSink(memory);
    if (openRowSource(rows, memorySource(bytes), open) == PicResult::ok) {
        if (widen >= 1 && widen <= 5) setRowWidening(rows, static_cast<int16_t>(widen));
        const uint8_t* palette = bits != 0 ? setupDither(rows.lines, options.ditherRequest) : nullptr;
        WriterRecords records = writerRecordsOf(rows, palette, "OUT", options);
        records.target.sink = &sink;
        records.facts.codedBytes = static_cast<long>(size - 2);
        if (options.copyDate) {
            records.facts.fileDate = 0x2A64;
            records.facts.fileTime = 0x6000;
        }
        const FormatWriter& writer = *options.format->writer;
        void* context = (bits == 0 || palette != nullptr) && prepareRows(rows) == PicResult::ok
                            ? writer.open(records.target, records.rows, records.facts, EventSink{})
                            : nullptr;
        bool done = false;
        if (context != nullptr) {
            PicResult result = PicResult::ok;
            bool taken = true;
            const PixelWord* row = nullptr;
            while (taken && (row = nextRow(rows, result)) != nullptr) taken = writer.writeLine(context, row);
            if (taken && result == PicResult::ok) done = writer.close(context) == OutputResult::done;
            else writer.discard(context);
        }
        if (done == memory.committed.empty()) std::abort();
    }
    closeRowSource(rows);
    return 0;
}
