// The PNG writer: compressed, lossless pictures through libpng, one row at a time.
// It writes three forms:
//
//   palette pictures and dithered outputs   indexed colour, bit depth 4 or 8, with a
//                                           PLTE of the 16 or 256 palette entries
//   palette pictures without a palette      greyscale at bit depth 4 or 8: the index
//                                           is the grey, the ramp BMP and TIFF show
//   every deeper picture                    8-bit RGB, the bytes Q0 gets, with sBIT
//                                           when the colour coding has fewer bits
//
// The file, chunk by chunk as libpng lays it out:
//
//   IHDR  width, height, bit depth, colour type, no interlace
//   sBIT  RGB only: the bits of red, green and blue the coding carries (none at 24)
//   PLTE  indexed only
//   pHYs  the pixels per metre of the BMP header, unit metre
//   oFFs  the picture's position in pixels, when it is not (0, 0)
//   tIME  the input's date and time in UTC, when the date is copied
//   iTXt  "Comment" (the comment as PMT stores it) and "Author", in UTF-8, each
//         left out when empty
//   tEXt  "Software": the program's name and version
//   IDAT  the rows, each filtered, as one zlib stream deflated in strips
//         (png_deflate.h; the tuning is png_layout.cpp's), in chunks of 32 KB
//   IEND
//
// libpng writes the chunks; the rows' zlib stream is made here, in strips that
// threads beside the caller's may deflate (png_deflate.h), the same bytes whatever
// their number. The writer holds a packed row, a chunk's worth of deflated bytes,
// and the deflate's rows and strips in flight (png_deflate.h); the compressed bytes go through the writer's
// stream to the temporary output, which the close commits with the ".bak" of an old
// target as BMP and TIFF are. libpng ends a call that fails by a long jump: every
// call into it goes through a small function that catches the jump and has no
// object to destroy.
//
// The library's tovix_write_png runs the same writer with its output in a sink, the
// host's write function: it ends the file with endPng and has nothing to commit, the
// host having had every byte.
#pragma once

#include <cstdint>
#include <memory>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"
#include "writers/png_deflate.h"

// libpng's records, left opaque here: only the writer's source includes png.h.
struct png_struct_def;
struct png_info_def;

struct PngWriter {
    OutputFile output;                      // the output under its temporary name until the close
    png_struct_def* png = nullptr;          // libpng's write state
    png_info_def* info = nullptr;           // the chunks it writes around the rows
    int16_t form = 0;                       // how a line is packed: a PngForm (png_layout.h)
    int16_t width = 0;                      // pixels per line
    uint32_t rowBytes = 0;                  // bytes of a packed row
    std::unique_ptr<uint8_t[]> lineBuffer;  // one packed row, reused for every line
    PngDeflatePtr deflate;                  // the rows' zlib stream
    std::unique_ptr<uint8_t[]> chunk;       // deflated bytes not yet in an IDAT chunk
    uint32_t chunkBytes = 0;
    int32_t rowsLeft = 0;                   // rows IHDR announces that have not come yet
    bool failed = false;                    // a write failed or libpng gave up: nothing more is written
    bool told = false;                      // the failure's event has been reported
    EventSink events;                       // where the failures are told

    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();  // gives libpng's records back
};

// Creates the temporary output, writes every chunk before the rows and gives the
// context, or nothing (having told the reason). The target's pngThreads says how many
// threads may deflate the rows. A picture of no pixels has no PNG
// form and is refused with the write error. Takes the target's name (and date), the
// rows' width, height, clamped depth, palette and colour bits, and the picture's
// resolution, position, comment, author, file date and coded bytes.
std::unique_ptr<PngWriter> openPng(const OutputTarget& target, const RowFormat& rows, const PictureFacts& facts,
                                   EventSink events);

// Packs one line and hands it to libpng as the next row; false when that failed
// (after the event). A line beyond the height is not written.
bool writePngLine(PngWriter& writer, const PixelWord* line);

// Writes the rows that no line reached as zeros (index 0, black) and ends the file:
// every byte of it has gone to the output's stream, which is still open. False when
// a write failed (after the event).
bool endPng(PngWriter& writer);

// Ends the file and commits it: the temporary file becomes the target, an old target
// its ".bak" namesake. A failed write gives writeFailed (after the event), a failed
// commit refused (the target as it was), else done.
OutputResult closePng(std::unique_ptr<PngWriter> writer);

extern const FormatWriter pngFormat;
