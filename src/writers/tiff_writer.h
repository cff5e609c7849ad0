// The TIFF writer: uncompressed TIFF with one image file directory of fixed layout,
// in Intel (II) or Motorola (MM) byte order. 16- and 256-colour pictures become
// palette-colour images (greyscale when no palette is given), every deeper picture
// a 24-bit RGB image. The file is written front to back in one pass: every offset
// is known from the depth and the palette before the first pixel, so the header is
// laid out whole at the open, every number through the put helpers of the byte
// order chosen there (byte_order.h: little-endian for II, big-endian for MM), and
// written in one call.
//
//   offset  content
//   0       "II" or "MM", 42, directory offset 8
//   8       entry count n, n entries of 12 bytes in ascending tag order, next
//           directory offset 0
//   ...     zero bytes up to the value area
//   222     24-bit only: BitsPerSample 8,8,8; MinSampleValue 0,0,0;
//           MaxSampleValue 255,255,255
//   240     XResolution, YResolution as two rationals
//   256     palette pictures: the colour map (all reds, all greens, all blues, each
//           component times 257); for 16 colours zero bytes follow up to 512
//   256, 512 or 1792   the pixels: one strip, top line first
//
// There is no RowsPerStrip and no StripByteCounts entry: the one strip runs from
// StripOffsets to the end of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

struct TiffWriter {
    OutputFile output;                      // the output under its temporary name until the close
    int16_t depth = 0;                      // bits per pixel: 4, 8 or 24
    int32_t width = 0;                      // pixels per stored line, made even for depth 4
    int32_t sourceWidth = 0;                // pixel words in each line handed to the writer
    std::unique_ptr<uint8_t[]> lineBuffer;  // one packed line, reused for every line
    int32_t linesLeft = 0;                  // lines the header announces that have not come yet
};

// Creates the temporary output, writes the whole header and gives the context, or
// nothing (having told the reason where there is one). Takes the target's name,
// date and byte order, the rows' width, height, clamped depth and palette, and the
// resolution of the facts.
std::unique_ptr<TiffWriter> openTiff(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                     EventSink events);

// Packs one line of width pixel words and appends it to the strip; false when the
// write failed (after the writeError event).
bool writeTiffLine(TiffWriter& writer, const PixelWord* line);

// Commits the output: the temporary file becomes the target, an old target its
// ".bak" namesake. A failed final write or flush gives writeFailed (after the
// event), a failed commit refused (the target as it was), else done.
OutputResult closeTiff(std::unique_ptr<TiffWriter> writer);

extern const FormatWriter tiffFormat;
