// The BMP writer: uncompressed Windows bitmaps of 4, 8 or 24 bits per pixel, with
// a colour table for 16 and 256 colours.
//
//   offset  size  field
//   0       2     "BM"
//   2       4     file size: data offset + height * rowStride
//   6       4     reserved, 0
//   10      4     data offset: 54 + 4 * colour count
//   14      4     information header size, 40
//   18      4     width, sign-extended
//   22      4     height, sign-extended and positive: rows stored bottom-up
//   26      2     planes, 1
//   28      2     bits per pixel: 4, 8 or 24
//   30      4     compression, 0
//   34      4     image size, 0
//   38      4     horizontal pixels per metre
//   42      4     vertical pixels per metre
//   46      4     colours used: 16, 256 or 0
//   50      4     important colours: the same
//   54      4n    colour table: blue, green, red, 0 for each colour
//   data offset   the rows, each padded with zeros to a multiple of 4 bytes, the
//                 bottom row of the picture first
//
// Lines arrive top line first, so the writer goes backwards through the file: after
// the header it moves to the last row, and each line goes to its row, one row before
// the one of the line above it. The rows of consecutive lines are one block of the
// file, so the writer holds up to 64 KiB of rows, filled from the end back, and
// writes them at their offset in one call (a seek and a write for every row would
// cost two system calls).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

struct BmpWriter {
    OutputFile output;                      // the output under its temporary name until the close
    int16_t depth = 0;                      // bits per pixel: 4, 8 or 24
    int16_t width = 0;                      // pixels per line
    uint32_t rowStride = 0;                 // bytes per stored row, a multiple of 4
    std::unique_ptr<uint8_t[]> rows;        // blockRows packed rows with their zero padding, in file order
    int32_t blockRows = 0;                  // rows the block holds
    int32_t held = 0;                       // rows of the block filled, its last ones
    long heldOffset = 0;                    // where in the file the rows held start
    int32_t height = 0;                     // rows in the file
    int32_t rowsLeft = 0;                   // rows that no line has reached yet
    long rowOffset = 0;                     // where in the file the next line's row starts
};

// Creates the temporary output, writes the headers and the colour table, places
// the stream at the top row and gives the context, or nothing (having told the
// reason where there is one). Takes the target's name (and date), the rows'
// width, height, clamped depth and palette, and the resolution of the facts.
std::unique_ptr<BmpWriter> openBmp(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events);

// Packs one line into its row and moves to the row before it, writing the block when
// it is full; false when the write failed (after the writeError event). A line
// beyond the height has no row and is not written.
bool writeBmpLine(BmpWriter& writer, const PixelWord* line);

// Writes the rows held and commits the output: the temporary file becomes the target, an old target its
// ".bak" namesake. Rows that no line reached hold zeros. A failed last write or
// flush gives writeFailed (after the event), a failed commit refused (the target as
// it was), else done.
OutputResult closeBmp(std::unique_ptr<BmpWriter> writer);

extern const FormatWriter bmpFormat;
