// The row format and the picture's facts of an open row source.
#include "writers/writer_records.h"

#include "lineproc/resolution.h"
#include "pic/colour_readers.h"

RowRecords rowRecordsOf(const RowSource& rows, const uint8_t* ditherPalette, bool wholeComment) {
    const PicImage& picture = *rows.picture;
    const LineProcessing& lines = rows.lines;
    RowRecords records;

    RowFormat& format = records.rows;
    format.width = lines.outWidth;
    // The writers take 16-bit heights, as the DOS program's writers did.
    format.height = static_cast<int16_t>(rowCount(rows));
    format.depth = ditherPalette == nullptr ? picture.depth : (lines.dither & 0xFF) == 8 ? 8 : 4;
    format.palette = ditherPalette == nullptr ? picture.palette.get() : ditherPalette;
    // The averages that widening puts between pixels need all eight bits.
    ColourBits bits = lines.widen > 0 ? ColourBits{} : colourBitsOf(picture);
    format.colourBits[0] = bits.red;
    format.colourBits[1] = bits.green;
    format.colourBits[2] = bits.blue;

    PictureFacts& facts = records.facts;
    // The numbers alone: whoever shows the picture tells of an aspect it does not know.
    bool known = true;
    Resolution resolution = resolutionOf(lines.outAspectX, lines.outAspectY, known);
    facts.posX = picture.posX;
    facts.posY = picture.posY;
    facts.aspectX = picture.aspectX;
    facts.aspectY = picture.aspectY;
    facts.dpiX = resolution.horizontal;
    facts.dpiY = resolution.vertical;
    facts.comment = wholeComment ? picture.comment.c_str() : shownCommentOf(picture);
    facts.author = picture.author;
    return records;
}
