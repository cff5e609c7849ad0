// The rows of a picture, one at a time, top first: the one road from a PIC file's
// bytes to the rows that the program's writers, the library's callers and the
// viewers' loaders take.
//
// Everything about a picture's rows is decided here, once, when the source opens
// (and when its widening is set, before the first row):
//
//   open       the header read and checked in one block (openPic), the colour
//              reader chosen, the limits of the opener held against the picture's
//              size and memory before anything of that size is allocated
//   per line   decodeNextLine (reconstruct.h); two pixels a code split into two
//              rows (codesTwoPixels); each row widened, or handed on twice by the
//              line repeat (widen.h); the dither before every hand-over (dither.h)
//   after it   the -z line numbers of the row just taken, told when the next one
//              is asked for; the end: whole, cut short, failed
//
// A source that may wait (ByteSource::mayWait) makes nextRow give needMore when its
// bytes run out: nothing is lost, and the next call goes on from there.
#pragma once

#include <cstdint>

#include "base/byte_source.h"
#include "lineproc/line_processing.h"
#include "pic/pic_image.h"
#include "pic/pic_open.h"

struct RowSourceOptions {
    PicOpenOptions open;
    uint64_t maxPixels = 0;  // rows x width the source may give; 0: no limit
    uint64_t maxMemory = 0;  // bytes its decoding may hold; 0: no limit
};

struct RowSource {
    PicPtr picture;
    LineProcessing lines;            // after the picture: its buffers come from the picture's hooks
    uint64_t maxPixels = 0;
    uint64_t maxMemory = 0;
    int16_t openedAspectX = 0, openedAspectY = 0;  // the aspect as the open read it
    PixelWord* row = nullptr;        // the row last given, nothing before the first
    int16_t line = 0;                // the decoded line it came from
    bool secondHalf = false;         // it is the second row of two pixels a code
    int repeatsLeft = 0;             // times it is still to be handed on (line repeat)
    bool traceDue = false;           // its line number is still to be told (-z)
    bool started = false;            // a row has been asked for
    bool partial = false;            // memory ran short: only the top of the picture comes
    bool ended = false;              // no row comes any more; result says why
    PicResult result = PicResult::ok;
};

// Opens the picture over the source, which must outlive the row source. ok, or
// what the open gave (its events told); overLimit when its rows or the memory its
// decoding needs pass the limits given. A source that may wait gives needMore while
// the header has not come whole: open again from the start once more has come.
PicResult openRowSource(RowSource& source, const ByteSource& bytes, const RowSourceOptions& options);

// Widens the rows as `tovix -x` does (lineproc/widen.h) with the divisor, 0 for
// none. Before the first row only. overLimit when the widened rows pass the limits,
// noMemory when their buffer cannot be had (the rows stay unwidened then, and the
// program converts them so).
PicResult setRowWidening(RowSource& source, int16_t divisor);

// The rows the source gives for each decoded line: 2 for two pixels a code, and
// each of them twice with the line repeat.
int rowsPerLine(const RowSource& source);
// Pixel words of each row, and the rows in all (as many as memory allows, once the
// decoding has started).
int32_t rowWidth(const RowSource& source);
int32_t rowCount(const RowSource& source);

// The memory the source's decoding holds at most, in bytes, as the limits count it.
uint64_t rowSourceMemory(const RowSource& source);

// Gets the decoding ready (prepareDecoding); ok, or why no row can come.
PicResult prepareRows(RowSource& source);

// The next row (rowWidth pixel words, valid until the next call) with ok, or nothing
// and why: ok after the last row, needMore while a source that waits has no bytes,
// or the failure that ended the rows (the same at every later call).
const PixelWord* nextRow(RowSource& source, PicResult& result);

// How the rows ended, once nextRow has given nothing with ok: whole, or made up in
// part from the zeros past the end of the data (cut short).
bool rowsRanPastEnd(const RowSource& source);

// Gives back the picture and everything the source holds.
void closeRowSource(RowSource& source);
