// The DJP writer: an uncompressed raster whose header names the printer model.
//
//   offset  size
//   0       6    "DJ505J", no terminator
//   6       2    width, little-endian
//   8       2    height, little-endian
//   10      2    pixel kind: 0 one colour number per pixel, 24 red, green, blue
//   12      768  pixel kind 0 only: 256 palette entries of red, green and blue, the
//                picture's 2^bits entries and then zeros
//
// The pixels follow, top line first, from 780 (kind 0) or 12 (kind 24). Pictures of
// 8 bits or fewer are kind 0; every deeper picture is kind 24, whatever its depth.
// Nothing follows the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

constexpr std::size_t kDjpHeaderSize = 12;   // the file header proper
constexpr std::size_t kDjpImageSize = 780;   // the header and the 768-byte palette area
// The context as the 64 KB allocation rule counts it: the header image and two far
// references (stream, line buffer).
constexpr uint16_t kDjpContextSize = kDjpImageSize + 2 * 4;

struct DjpWriter {
    uint8_t header[kDjpImageSize] = {};     // the file's first bytes, laid out as written
    OutputFile output;                      // the output under its temporary name until the close
    std::unique_ptr<uint8_t[]> lineBuffer;  // one packed line, with 4 bytes to spare
    uint16_t width = 0;                     // pixels per line
    uint16_t height = 0;                    // lines the header announces
    uint16_t linesWritten = 0;              // lines in the file so far
    bool colourKind = false;                // pixel kind 24
};

// Makes the context, creates the file under a temporary name and writes the header;
// nothing when memory or the file cannot be had (the reason has been told).
// Takes the target's name (and date) and the rows' width, height, depth and palette.
std::unique_ptr<DjpWriter> openDjp(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events);

// Packs one decoded line and writes it; false when the write failed (after the
// writeError event).
bool writeDjpLine(DjpWriter& writer, const PixelWord* line);

// Completes the file: lines the decoder could not deliver are written as zeros so
// the file holds the lines its header gives, then the flush and close.
// The file then replaces the target in one step (no backup is kept): done when it
// is in place, refused when that failed (the target as it was), writeFailed when a
// last write failed (after the writeError event).
OutputResult closeDjp(std::unique_ptr<DjpWriter> writer);

// The writer's row for the DJP format.
extern const FormatWriter djpFormat;
