// The raw writer of the RGB and Q0 formats: a headerless file of 24-bit pixels,
// three bytes a pixel (red, green, blue), lines top to bottom with nothing between
// them, so the file is width * height * 3 bytes. Both formats write the same file;
// only the extension of its name differs. Beside it goes a small text file with
// the size and position of the picture, each line ended by CR LF:
//
//   FAL (default)                   IPR
//   F_ALL(V1.00)                      W  H  X  Y
//   W<tab>H<tab>X<tab>Y
//   1.00<tab>255<tab>255<tab>255<tab>0
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pic/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

struct RawWriter {
    DosFilePtr stream;                      // the temporary output file; empty once closed
    std::string finalName;                  // the output path given to the open
    std::string tempName;                   // the temporary file the output is written to until the close
    int16_t width = 0;                      // pixels per line
    std::unique_ptr<uint8_t[]> lineBuffer;  // one packed line of width * 3 bytes, reused for every line
    int32_t linesLeft = 0;                  // lines the info file announces that have not come yet
};

// Writes the info file (".FAL", or ".IPR" with infoIpr) under its final name,
// creates the temporary output and gives the context, or nothing (having printed
// the reason where there is one). Takes outputName, pictureDepth, width, height,
// posX, posY, outAspectX, outAspectY, palette and infoIpr; the depth, the aspect and
// the palette do not change what is written.
std::unique_ptr<RawWriter> openRaw(const WriterOpenArgs& args);

// Packs the colour bytes of one line of width pixel words and appends them.
void writeRawLine(RawWriter& writer, const PixelWord* line);

// Commits the output: the temporary file becomes the target, an old target its
// ".bak" namesake. A failed final flush is a failed write (message, status 1).
void closeRaw(std::unique_ptr<RawWriter> writer);

// Frees the context and closes the stream without committing; the temporary file
// stays where it is.
void releaseRaw(std::unique_ptr<RawWriter> writer);

// Gives up the output: the temporary file is closed and removed, the target is not
// touched. The info file, already complete, stays.
void discardRaw(std::unique_ptr<RawWriter> writer);

extern const FormatWriter rawFormat;
