// What a writer is told of a picture whose rows are open: the format of the rows it
// will be handed and the picture's facts, decided from the row source in one place
// for every caller (the program's conversions and the library's PNG output), so that
// the same picture gives the same file whoever writes it.
#pragma once

#include <cstdint>

#include "lineproc/row_source.h"
#include "writers/format_writer.h"

struct RowRecords {
    RowFormat rows;
    PictureFacts facts;
};

// The records of the rows as the source gives them: its widening set, and the dither
// set up, whose palette is given here (nothing when the rows are not dithered). The
// facts hold the whole comment with its /MM/ header when wholeComment, else the
// comment proper. What comes of the input file (the date to copy, the coded size) is
// the caller's to add.
RowRecords rowRecordsOf(const RowSource& rows, const uint8_t* ditherPalette, bool wholeComment);
