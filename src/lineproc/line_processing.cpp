// The line work's record at the start of a picture.
#include "lineproc/line_processing.h"

void startLineProcessing(LineProcessing& lines, const PicImage& picture) {
    lines = LineProcessing{};
    lines.memory = &picture.memory;
    lines.width = picture.width;
    lines.outWidth = picture.width;
    lines.outAspectX = picture.aspectX;
    lines.outAspectY = picture.aspectY;
    lines.traceLevel = picture.traceLevel;
    lines.events = picture.events;
}
