// What the PMT, PMY and DJP writers share: one context record and its operations,
// each format giving only the layout of its header. They write one byte a pixel
// (its colour number) or three (red, green, blue), line after line, after a header
// built whole at the open, and a PMT or PMY file ends with its comment. The file is
// written under a temporary name (or into the target's sink) as the lines come, and
// replaces its target at the close with the backup their rows ask for: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/events.h"
#include "base/file_streams.h"
#include "base/line_packing.h"
#include "base/output_files.h"
#include "base/pixel.h"
#include "writers/format_writer.h"

// The palette area that follows the header proper in the palette kind: 256 entries
// of red, green and blue.
constexpr std::size_t kPaletteAreaSize = 768;
// The room for the largest header of these formats: PMT's 64 bytes and the palette
// area.
constexpr std::size_t kDirectHeaderRoom = 64 + kPaletteAreaSize;

struct DirectWriter {
    uint8_t header[kDirectHeaderRoom] = {};  // the file's first bytes, laid out as the format writes them
    OutputFile output;                       // the output under its temporary name until the close
    std::unique_ptr<uint8_t[]> lineBuffer;   // one packed line, with 4 bytes to spare
    std::size_t headerSize = 0;              // the header proper; the palette kind's palette area follows it
    const char* comment = nullptr;           // the caller's text after the pixels, with its zero byte, or none
    uint16_t width = 0;                      // pixels per line
    uint16_t height = 0;                     // lines the header announces
    uint16_t linesWritten = 0;               // lines in the file so far
    bool colourKind = false;                 // red, green, blue per pixel instead of a colour number
};

// A zeroed record of the format's header size (at most 64 bytes), the rows' width
// and height and a line buffer for them, counted as dosSize bytes by the allocation
// rule; nothing after the noMemory event. A line too long for one 64 KB block is
// refused with the size it would need.
std::unique_ptr<DirectWriter> newDirectWriter(uint16_t dosSize, std::size_t headerSize, const RowFormat& rows,
                                              bool colourKind, const EventSink& events);

// The bytes before the pixels: the header proper, and the palette area after it in
// the palette kind.
inline std::size_t bytesBeforePixels(const DirectWriter& writer) {
    return writer.headerSize + (writer.colourKind ? 0 : kPaletteAreaSize);
}

// The palette area of a palette-kind header: the rows' 2^depth entries of red, green
// and blue; the rest of the 256 entries, and all of them when there is no palette,
// stay zero. Nothing for the colour kind.
void copyPaletteArea(DirectWriter& writer, const RowFormat& rows);

// Creates the target's output (its temporary file, keeping a backup as asked, or its
// output in the sink; the cannotOpen event when it cannot be) and writes the bytes
// before the pixels from the record's header (the writeError event when it cannot be).
// Into a file the header only fills the stream buffer here; a disk that is full
// shows at the first line that reaches it, and the stream's error state is checked
// at the close.
bool openDirectOutput(DirectWriter& writer, const OutputTarget& target, const PictureFacts& facts, Backup backup,
                      const EventSink& events);

// Packs one decoded line and writes it; false when the write failed (after the
// writeError event). The header has room for its height only: a line beyond it is
// not written, as it would push the comment away from its offset.
bool writeDirectLine(DirectWriter& writer, const PixelWord* line);

// Completes the file: lines the decoder could not deliver are written as zeros, so
// that the file holds the lines its header gives and the comment lies where the
// header says, then the comment, then the flush and close. The file then replaces
// the target in one step: done when it is in place, refused when that failed (the
// target as it was), writeFailed when a last write failed (after the writeError
// event).
OutputResult closeDirect(std::unique_ptr<DirectWriter> writer);
