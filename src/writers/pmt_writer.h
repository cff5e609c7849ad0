// The PMT and PMY writer: one writer for both formats, told apart by a flag.
//
// Both files open with a 64-byte little-endian header:
//
//   0x00  2  "Pm"
//   0x02  1  pixel bits: 1..8 palette kind; 12, 15, 16, 24 colour kind
//   0x03  1  0
//   0x04  2  width            0x06  2  height
//   0x08  2  x position       0x0A  2  y position
//   0x0C  2  0                0x0E  2  0
//   0x10  2  aspect, horizontal part
//   0x12  2  aspect, vertical part
//   0x14  4  offset of the comment, 0 when there is none
//   0x18 18  author, zero-padded; no terminator when all 18 bytes are used
//   0x2A  2  0
//   0x2C  2  DOS time of the source picture (0 when not copied)
//   0x2E  2  DOS date of the source picture (0 when not copied)
//   0x30 16  0
//
// A palette-kind file follows with 256 palette entries of red, green and blue (the
// picture's 2^bits entries, the rest zero) and one colour number per pixel from
// 0x340; a colour-kind file has no palette and three bytes, red, green and blue, per
// pixel from 0x40. The comment and its zero byte come after the last line.
//
// PMT keeps pictures of 8 bits or fewer in the palette kind; PMY writes every
// picture in the colour kind, a palette picture with pixel bits 24.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

constexpr std::size_t kPmtHeaderSize = 64;    // the file header proper
constexpr std::size_t kPmtImageSize = 832;    // the header and the 768-byte palette area
// The context as the 64 KB allocation rule counts it: the header image and three far
// references (stream, line buffer, comment).
constexpr uint16_t kPmtContextSize = kPmtImageSize + 3 * 4;

struct PmtWriter {
    uint8_t header[kPmtImageSize] = {};     // the file's first bytes, laid out as written
    OutputFile output;                      // the output under its temporary name until the close
    std::unique_ptr<uint8_t[]> lineBuffer;  // one packed line, with 4 bytes to spare
    const char* comment = nullptr;          // the caller's comment, kept only when not empty
    uint16_t width = 0;                     // pixels per line
    uint16_t height = 0;                    // lines the header announces
    uint16_t linesWritten = 0;              // lines in the file so far
    bool colourKind = false;                // red, green, blue per pixel instead of a colour number
};

// Makes the context, creates the file under a temporary name and writes the header;
// nothing when memory or the file cannot be had (the reason has been told).
// Takes the target's name, date and PMY choice, the rows' width, height, depth and
// palette, and the picture's position, aspect, author, comment and file date.
std::unique_ptr<PmtWriter> openPmt(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events);

// Packs one decoded line and writes it; false when the write failed (after the
// writeError event).
bool writePmtLine(PmtWriter& writer, const PixelWord* line);

// Completes the file: lines the decoder could not deliver are written as zeros so the
// comment lies where the header says, then the comment, then the flush and close.
// The file then replaces the target in one step (no backup is kept): done when it
// is in place, refused when that failed (the target as it was), writeFailed when a
// last write failed (after the writeError event).
OutputResult closePmt(std::unique_ptr<PmtWriter> writer);

// The writer's row for the PMT and PMY formats (OutputTarget::pmy chooses).
extern const FormatWriter pmtFormat;
