// The PNG writer without libpng, for the builds that have none (the browser's): the
// chunks of the converter's PNG (png_layout.h) written here as libpng lays them out,
// and the rows, filtered as the layout says, in IDAT chunks of stored deflate
// blocks, one row a chunk. The file has the converter's chunks and samples at the
// size of its samples; a host that has a deflate of its own compresses the rows
// again (the web page does, with the browser's).
//
//   signature
//   IHDR, sBIT, PLTE, oFFs, pHYs, tIME, iTXt "Comment", iTXt "Author", tEXt "Software"
//   IDAT  the zlib header (78 01) with the first row, then a stored block a row:
//         a byte of 0 (1 for the last row), LEN and ~LEN little-endian, the filter
//         byte and the samples; the Adler-32 of the rows after the last
//   IEND
//
// It holds two rows (the filters look at the one above), three more for the adaptive
// filter's trials, and writes each as it comes.
#pragma once

#include <cstdint>
#include <memory>

#include "base/output_files.h"
#include "base/pixel.h"
#include "writers/format_writer.h"
#include "writers/png_filters.h"

struct PlainPngWriter {
    OutputFile output;                 // the output under its temporary name, or in its sink
    int16_t form = 0;                  // a PngForm (png_layout.h)
    int32_t width = 0;                 // pixels per row
    uint32_t rowBytes = 0;             // samples per row, the filter byte not counted
    PngFilterChoice filter = PngFilterChoice::none;  // the rows' filter, or the choice for each
    uint32_t bytesPerPixel = 1;        // the filters' distance to the left
    std::unique_ptr<uint8_t[]> rows;   // the packed row, the row above, the row stored (filter byte,
                                       // samples), the filter's trials
    int32_t rowsWritten = 0;
    int32_t height = 0;                // rows IHDR announces
    uint32_t adlerA = 1, adlerB = 0;   // the Adler-32 of the rows so far
    bool failed = false;               // a write failed: nothing more is written
    EventSink events;
};

// Creates the output and writes every chunk before the rows, or gives nothing
// (having told the reason). A picture of no pixels is refused with the write error,
// as the libpng writer refuses it.
std::unique_ptr<PlainPngWriter> openPlainPng(const OutputTarget& target, const RowFormat& rows,
                                             const PictureFacts& facts, EventSink events);

// Filters one line and writes it as the next row; false when that failed (after the
// event). A line beyond the height is not written.
bool writePlainPngLine(PlainPngWriter& writer, const PixelWord* line);

// Writes the rows that no line reached as zeros and ends the file; every byte has
// gone to the output's stream, which is still open. False when a write failed.
bool endPlainPng(PlainPngWriter& writer);
