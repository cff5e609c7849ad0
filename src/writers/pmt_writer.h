// The PMT and PMY writer: both formats in one writer, told apart by a flag. PMT
// keeps pictures of 8 bits or fewer in the palette kind (pixel bits 1 to 8, a
// colour number a pixel) and deeper ones in the colour kind (12, 15, 16 or 24:
// red, green, blue a pixel); PMY writes every picture in the colour kind, a palette
// picture with pixel bits 24. Both end with the comment, when there is one.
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
// The record, the lines and the close are those of every direct output
// (direct_output.h); this writer lays out the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/direct_output.h"
#include "writers/format_writer.h"

constexpr std::size_t kPmtHeaderSize = 64;  // the file header proper, before the palette area
// The context as the 64 KB allocation rule counts it: the header image (the header
// and the palette area) and three far references (stream, line buffer, comment).
constexpr uint16_t kPmtContextSize = kPmtHeaderSize + kPaletteAreaSize + 3 * 4;

// Makes the context, lays out the header, creates the file under a temporary name
// and writes the header; nothing when memory or the file cannot be had (the reason
// has been told). Takes the target's name, date and PMY choice, the rows' width,
// height, depth and palette, and the picture's position, aspect, author, comment
// and file date. Its lines and its close are writeDirectLine and closeDirect.
std::unique_ptr<DirectWriter> openPmt(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                      EventSink events);

// The writer's row for the PMT and PMY formats (OutputTarget::pmy chooses).
extern const FormatWriter pmtFormat;
