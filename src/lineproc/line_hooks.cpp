// The line hooks between the decoder and the writer.
#include "lineproc/line_hooks.h"

#include "lineproc/widen.h"
#include "pic/reconstruct.h"

bool passLine(LineProcessing& lines, PixelWord* line, int16_t y, const LineTarget& target) {
    PixelWord* out = line;
    int times = 1;
    if (lines.widen > 0) out = widenLine(lines, line);
    else if (lines.widen < 0) times = 1 - lines.widen;
    for (int i = 0; i < times; ++i) {
        if (lines.dither != 0 && lines.ditherLine != nullptr) lines.ditherLine(lines, out);
        if (!target.writeLine(target.context, out)) return false;
        if (lines.traceLevel == 1) report(lines.events, Event::lineCount, y);
        else if (lines.traceLevel == 2) report(lines.events, Event::lineCountTrace, y);
    }
    return true;
}

bool passDecodedLine(PicImage& picture, LineProcessing& lines, const PixelWord* decoded, int16_t y,
                     const LineTarget& target) {
    // The decoder's line is handed on in place, as it always was: the dither writes
    // its colour numbers into the index bytes, which the next line's chains copy and
    // its own dither writes anew.
    PixelWord* line = const_cast<PixelWord*>(decoded);
    if (picture.typeWord != 0x0021) return passLine(lines, line, y, target);
    PixelWord* halves = splitPairs(picture, line);
    return passLine(lines, halves, y, target) && passLine(lines, halves + picture.width, y, target);
}

PicResult runPicture(PicImage& picture, LineProcessing& lines, const LineTarget& target) {
    PicResult result = PicResult::ok;
    for (;;) {
        const int16_t y = picture.decoder.walk.y;
        const PixelWord* decoded = decodeNextLine(picture, result);
        if (decoded == nullptr) return result;
        if (!passDecodedLine(picture, lines, decoded, y, target)) return PicResult::refused;
    }
}
