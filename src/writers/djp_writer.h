// The DJP writer: an uncompressed raster whose header names the printer model, in
// two kinds: pictures of 8 bits or fewer are kind 0, a colour number a pixel after
// the palette; every deeper picture is kind 24, red, green and blue a pixel,
// whatever its depth.
//
//   offset  size
//   0       6    "DJ505J", no terminator
//   6       2    width, little-endian
//   8       2    height, little-endian
//   10      2    pixel kind: 0 one colour number per pixel, 24 red, green, blue
//   12      768  pixel kind 0 only: 256 palette entries of red, green and blue, the
//                picture's 2^bits entries and then zeros
//
// The pixels follow, top line first, from 780 (kind 0) or 12 (kind 24). Nothing
// follows the pixels.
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

constexpr std::size_t kDjpHeaderSize = 12;  // the file header proper, before the palette area
// The context as the 64 KB allocation rule counts it: the header image (the header
// and the palette area) and two far references (stream, line buffer).
constexpr uint16_t kDjpContextSize = kDjpHeaderSize + kPaletteAreaSize + 2 * 4;

// Makes the context, lays out the header, creates the file under a temporary name
// and writes the header; nothing when memory or the file cannot be had (the reason
// has been told). Takes the target's name (and date) and the rows' width, height,
// depth and palette. Its lines and its close are writeDirectLine and closeDirect.
std::unique_ptr<DirectWriter> openDjp(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                      EventSink events);

// The writer's row for the DJP format.
extern const FormatWriter djpFormat;
