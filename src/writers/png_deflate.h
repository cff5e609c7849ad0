// The image data of the converter's PNG files: the stored rows (filter byte and
// samples) as one zlib stream, deflated in strips of whole rows that several
// threads may deflate at once, as pigz does:
//
//   zlib header    2 bytes: deflate, the window, the level's flag, the check bits
//   strip 0        raw deflate of its rows, ended by a sync flush (an empty stored
//                  block), so that the next strip starts on a byte of its own
//   strip 1 ...    the same, each deflated with the last 32 KB of the rows before it
//                  as its dictionary (the strategies that look back no further
//                  than a byte take none), so that it finds what it would have found
//                  in one stream; the last strip ends the stream (its final block)
//   Adler-32       of every stored row, joined from the strips' own (adler32_combine)
//
// The strips are a fixed number of rows, the layout's, and each strip's bytes depend
// on its rows, the dictionary and the settings alone: the stream is the same byte
// for byte whatever the number of threads (none, one, many) and whichever thread
// deflates which strip. Busy pictures have each strip deflated twice, Huffman codes
// alone and runs of one byte (Z_RLE), and keep the smaller.
//
// Memory: the strips in flight, each a slot of its rows, the row above them, the
// dictionary before them and room for its deflated bytes (at most threads + 1 slots: one being filled, the
// others deflating or waiting for their turn to be written), a deflate state and five
// rows for the filters for each thread that deflates, and two rows and 32 KB here. The slots are made at the open; a slot's room for the
// deflated bytes is only touched as far as they go.
//
// The caller's thread hands in the rows and takes the stream's bytes, in order,
// through the put function; nothing else happens on it but the deflating of a strip
// when there are no threads. Failures are told through the events on the caller's
// thread: noMemory when a deflate state cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/events.h"
#include "writers/png_filters.h"

// How the stream is made: the picture's settings, chosen by the layout.
struct PngDeflateSettings {
    PngFilterChoice filter = PngFilterChoice::none;  // the rows' filter, or the choice for each
    uint32_t bytesPerPixel = 1;                      // the filters' distance to the left (at least a byte)
    int level = 6;             // the deflate level
    int strategy = 0;          // Z_DEFAULT_STRATEGY, Z_FILTERED; or, with bestOfTwo, Huffman and RLE tried
    bool bestOfTwo = false;    // each strip deflated with Huffman codes alone and with RLE, the smaller kept
    int windowBits = 15;       // the window: 2^windowBits bytes
    int memLevel = 8;          // the hash has 2^(memLevel + 7) entries; 2^(memLevel + 6) symbols a block
    int32_t stripRows = 1;     // rows a strip (the last may have fewer)
};

struct PngDeflate;

// Stops the threads (a stream left unfinished is given up) and gives everything back.
void releasePngDeflate(PngDeflate* deflate);

struct PngDeflateRelease {
    void operator()(PngDeflate* deflate) const { releasePngDeflate(deflate); }
};
using PngDeflatePtr = std::unique_ptr<PngDeflate, PngDeflateRelease>;

// Where the stream's bytes go, in order, on the caller's thread; false stops the
// stream (the put has told its failure).
using PngDeflatePut = bool (*)(void* user, const uint8_t* data, std::size_t size);

// The threads that deflate beside the caller's: 0 asks for the writer's choice (at
// most kPngMostThreads, no more than the machine has CPUs and the picture strips),
// 1 for none besides the caller's own.
constexpr int kPngMostThreads = 3;

// The deflate of height rows of rowBytes samples each, or nothing after the noMemory
// event. threads: as above.
PngDeflatePtr openPngDeflate(const PngDeflateSettings& settings, uint32_t rowBytes, int32_t height, int threads,
                             PngDeflatePut put, void* user, const EventSink& events);

// The next row's samples, filtered here (for a stream with dictionaries: the filter
// decides the next strip's dictionary) or by the thread that deflates its strip (the
// adaptive choice, which costs what the deflate does); a full strip goes to be
// deflated and the strips that are done go to put in order. False after a failure
// (told).
bool pngDeflateRow(PngDeflate& deflate, const uint8_t* samples);

// Once every row has been handed in: deflates what is left, hands every byte to put
// up to the Adler-32, and stops the threads. False after a failure (told).
bool pngDeflateEnd(PngDeflate& deflate);

// The threads openPngDeflate started for the stream (tests hold them to what was
// asked).
int pngDeflateThreads(const PngDeflate& deflate);
