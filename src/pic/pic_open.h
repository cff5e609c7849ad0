// Opening and closing a PIC file: ID, comment with its structured forms, header,
// machine-15 extension and palette, read into a new PicImage.
//
// The file up to the picture data (numbers big-endian):
//
//   "PIC"                 3 bytes
//   comment               any bytes up to 0x1A; zero bytes are dropped, at most
//                         4094 are kept
//   0x1A 0x00             terminator and separator
//   type word             16 bits: bits 0-3 machine, bits 4-7 mode
//   depth, width, height  16 bits each
//   machine 15 only:      X, Y position (16 bits each, 0xFFFF means 0), aspect X
//                         and Y (8 bits each, a 0 makes both 1), and at 8 bits or
//                         less the palette field width (8 bits, at most 8)
//   palette               machines 0 and 15 at 8 bits or less: 2^depth entries
//   picture data          a bit stream, see reconstruct.h
//
// A palette entry in the file, green first:
//
//   machine 0    | green 5 | red 5 | blue 5 | I |   each value x8, I adds 4 to all
//   machine 15   | green n | red n | blue n |       each value moved to the top of
//                                                   its byte (n = field width)
//
// Structured comments:
//
//   "/mfged5/XXXXYYYY..."   the position in two fields of four decimal digits; the
//                           comment proper begins at character 16
//   "/MM/KEY/KEY/.../:..."  keys up to one that begins with ':', after which the
//                           comment proper begins: XYxxxxyyyy position, AUname
//                           author, XSN / XSS X68000 or square pixels, XFL with
//                           XSN the 32:25 screen, MY doubled height; MK, MHY and
//                           MSn are read and have no effect
//
// A four-digit field counts each character as its code minus '0' in 16-bit
// arithmetic; a field cut short by the end of the comment or of its key is left as
// it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pic/pic_image.h"

// The pixel aspect of an X68000 picture (machine 0) before its "/MM/" keys: square
// pixels at 4 bits, 13:9 at every other depth.
constexpr int machine0AspectX(int depth) { return depth == 4 ? 1 : 13; }
constexpr int machine0AspectY(int depth) { return depth == 4 ? 1 : 9; }

// What an open is given: the input buffer's size, the trace, how often the data may
// be read past its end, what a source that cannot be read means, where the memory
// comes from and where the events go.
struct PicOpenOptions {
    bool smallBuffer = false;  // a 2048-byte input buffer (header report) instead of 24576 bytes
    int traceLevel = 0;        // 0 none, 1 line numbers, 2 everything
    int overrunsAllowed = 1;   // reads past the end that still give zeros (bit_reader.h)
    bool stopAtReadError = false;  // a source that cannot be read fails the picture (readFailed);
                                   // otherwise the data ends there, as a file's end
    const MemoryHooks* memory = nullptr;  // the hooks of every block (nullptr: the C allocator)
    EventSink events;
};

// Reads everything up to the picture data from the source, which must outlive the
// record; afterwards the bit reader stands at the first bit of the picture data, the
// sizes are known to be 1 to 32767 and the colour reader is chosen. On failure the
// reason has been told to the sink, the result says which, and nothing is given; a
// source that may wait and has not given the whole header yet gives needMore, and
// the open is made again from the start of the data once more has come.
PicPtr openPic(const ByteSource& source, const PicOpenOptions& options, PicResult& result);

// Reads the keys of a "/MM/" comment header into the record.
void parseMmHeader(PicImage& picture);

// Releases the record and everything it owns; safe on a partly built record.
void closePic(PicPtr picture);

// The fixed 256-colour palette: entry 32*g + 4*r + b with green and red levels 0-7
// and blue levels 0-3. Nothing (after the noMemory event) when it cannot be had.
Block<uint8_t> build256Palette(const MemoryHooks* memory, const EventSink& events);
