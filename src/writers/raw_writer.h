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

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

struct RawWriter {
    OutputFile output;                      // the output under its temporary name until the close
    OutputFile info;                        // the info file, complete and closed, under its temporary name
    int16_t width = 0;                      // pixels per line
    std::unique_ptr<uint8_t[]> lineBuffer;  // one packed line of width * 3 bytes, reused for every line
    int32_t linesLeft = 0;                  // lines the info file announces that have not come yet
};

// Writes the info file (".FAL", or ".IPR" with infoIpr) under a temporary name,
// creates the temporary output and gives the context, or nothing (having told
// the reason where there is one). Takes the target's name, date and info-file
// choice, the rows' width and height and the picture's position; the depth and the
// palette do not change what is written.
std::unique_ptr<RawWriter> openRaw(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events);

// Packs the colour bytes of one line of width pixel words and appends them; false
// when the write failed (after the writeError event).
bool writeRawLine(RawWriter& writer, const PixelWord* line);

// Commits the output and its info file together, so that the info file always
// describes the file beside it: the temporary files take their names, an old output
// becomes its ".bak" namesake (an old info file is replaced). A failed last write
// or flush gives writeFailed (after the event), a failed commit refused (both
// targets as they were), else done.
OutputResult closeRaw(std::unique_ptr<RawWriter> writer);

extern const FormatWriter rawFormat;
