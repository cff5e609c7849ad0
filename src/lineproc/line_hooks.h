// The line hooks: what happens to each decoded line on its way to the writer. A
// picture of type word 0x0021 gives two lines per decoded line (its halves after
// the split); the widening widens each line, or the line repeat hands it on twice;
// the dither runs before every hand-over, so a repeated line is dithered again; and
// after each one the line-number trace (-z) tells which decoded line it came from.
#pragma once

#include <cstdint>

#include "base/pixel.h"
#include "lineproc/line_processing.h"
#include "pic/pic_image.h"

// Where the lines go: the writer's line operation and its context. The operation
// gives false when it could not take the line (a failed write, after its event).
struct LineTarget {
    void* context = nullptr;
    LineWriter writeLine = nullptr;
};

// Hands one line on as the line work says. False when the target refused it.
bool passLine(LineProcessing& lines, PixelWord* line, int16_t y, const LineTarget& target);

// Hands on line y as decodeNextLine gave it: as it is, or at type word 0x0021 as its
// two halves, the first then the second. False when the target refused a line (the
// second half is not handed on then).
bool passDecodedLine(PicImage& picture, LineProcessing& lines, const PixelWord* decoded, int16_t y,
                     const LineTarget& target);

// Decodes every line of the picture and hands each on through the hooks. The
// decoder's result, or refused when the target refused a line (nothing more is
// decoded then).
PicResult runPicture(PicImage& picture, LineProcessing& lines, const LineTarget& target);
