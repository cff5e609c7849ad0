// The rows of a picture: the decoded lines split, widened, repeated and dithered as
// the source decided when it opened.
#include "lineproc/row_source.h"

#include "lineproc/widen.h"
#include "pic/bit_reader.h"
#include "pic/reconstruct.h"

namespace {

// The rows that one decoded line gives: its halves, each handed on once more for
// every step of the line repeat.
int halvesOf(const PicImage& picture) { return codesTwoPixels(picture) ? 2 : 1; }
int timesOf(const LineProcessing& lines) { return lines.widen < 0 ? 1 - lines.widen : 1; }

// The bytes the decoding holds for the picture at its largest, with rows of outWidth
// pixel words and the widening mode: the record, the input buffer, the line
// buffers, the cache, the code map and its table, the split line and the widened
// one (reconstruct.h, widen.h), counted as they are allocated.
uint64_t decodingMemory(const PicImage& picture, int32_t outWidth, int16_t widen) {
    const uint64_t width = static_cast<uint64_t>(picture.width);
    const uint64_t height = static_cast<uint64_t>(picture.height);
    uint64_t bytes = sizeof(PicImage) + static_cast<uint64_t>(picture.in.bufSize) + 2 * kReaderReach;
    bytes += 2 * lineBufferWords(picture.width) * sizeof(PixelWord);
    bytes += kCacheSlots * sizeof(ColourCacheSlot);
    bytes += height * sizeof(uint8_t*) + height * ((width + 1) / 2 + 8);
    if (codesTwoPixels(picture)) bytes += (2 * width + 1) * sizeof(PixelWord);
    if (widen > 0) bytes += (static_cast<uint64_t>(outWidth) + static_cast<uint64_t>(widen) + 1) * sizeof(PixelWord);
    return bytes;
}

// overLimit when rows of outWidth pixel words, with the widening mode, pass the
// source's limits.
PicResult checkLimits(const RowSource& source, int32_t outWidth, int16_t widen) {
    const PicImage& picture = *source.picture;
    const int times = widen < 0 ? 1 - widen : 1;
    const uint64_t rows = static_cast<uint64_t>(picture.lines) * static_cast<uint64_t>(halvesOf(picture) * times);
    if (source.maxPixels != 0 && static_cast<uint64_t>(outWidth) * rows > source.maxPixels) return PicResult::overLimit;
    const uint64_t memory = decodingMemory(picture, outWidth, widen);
    if (source.maxMemory != 0 && memory > source.maxMemory) return PicResult::overLimit;
    return PicResult::ok;
}

// The row last given goes on to its next form: the same row once more (line
// repeat), or the second half of a line of two pixels a code; nothing when the
// decoded line has given all its rows.
PixelWord* nextFormOfRow(RowSource& source) {
    if (source.repeatsLeft > 0) {
        --source.repeatsLeft;
        return source.row;
    }
    if (codesTwoPixels(*source.picture) && !source.secondHalf) {
        source.secondHalf = true;
        source.repeatsLeft = timesOf(source.lines) - 1;
        PixelWord* half = source.picture->decoder.splitLine.get() + source.picture->width;
        return source.lines.widen > 0 ? widenLine(source.lines, half) : half;
    }
    return nullptr;
}

// The first row of a decoded line.
PixelWord* firstRowOf(RowSource& source, const PixelWord* decoded) {
    // The decoder's line is handed on in place: the dither writes its colour numbers
    // into the index bytes, which the next line's chains copy and its own dither
    // writes anew.
    PixelWord* line = const_cast<PixelWord*>(decoded);
    if (codesTwoPixels(*source.picture)) line = splitPairs(*source.picture, line);
    source.secondHalf = false;
    source.repeatsLeft = timesOf(source.lines) - 1;
    return source.lines.widen > 0 ? widenLine(source.lines, line) : line;
}

// The line number of -z for the row that was taken, once it has been taken.
void tellTakenRow(RowSource& source) {
    if (!source.traceDue) return;
    source.traceDue = false;
    const LineProcessing& lines = source.lines;
    if (lines.traceLevel == 1) report(lines.events, Event::lineCount, source.line);
    else if (lines.traceLevel == 2) report(lines.events, Event::lineCountTrace, source.line);
}

}  // namespace

PicResult openRowSource(RowSource& source, const ByteSource& bytes, const RowSourceOptions& options) {
    PicResult result = PicResult::ok;
    source.picture = openPic(bytes, options.open, result);
    if (!source.picture) return result;
    startLineProcessing(source.lines, *source.picture);
    source.openedAspectX = source.picture->aspectX;
    source.openedAspectY = source.picture->aspectY;
    source.maxPixels = options.maxPixels;
    source.maxMemory = options.maxMemory;
    result = checkLimits(source, source.lines.outWidth, 0);
    if (result != PicResult::ok) closeRowSource(source);
    return result;
}

PicResult setRowWidening(RowSource& source, int16_t divisor) {
    const PicImage& picture = *source.picture;
    // Back to the rows as decoded, with the output aspect as the open read it: an
    // aspect the caller has set on the picture since is what the widening sees, not
    // what the output says.
    LineProcessing& lines = source.lines;
    lines.widen = 0;
    lines.widenBuf.reset();
    lines.outWidth = picture.width;
    lines.outAspectX = source.openedAspectX;
    lines.outAspectY = source.openedAspectY;
    // The limits are held against the widened rows before their buffer is made.
    const int16_t mode = chooseWidening(picture, divisor);
    const int32_t outWidth = mode > 0 ? widenedWidth(picture.width, mode) : picture.width;
    PicResult limits = checkLimits(source, outWidth, mode);
    if (limits != PicResult::ok) return limits;
    setupWidening(source.lines, picture, divisor);
    // Without the buffer of the widened rows they stay as decoded: the program goes
    // on so, having said why; a host learns it from the result.
    if (mode > 0 && lines.widen == 0) return PicResult::noMemory;
    return PicResult::ok;
}

int rowsPerLine(const RowSource& source) { return halvesOf(*source.picture) * timesOf(source.lines); }

int32_t rowWidth(const RowSource& source) { return source.lines.outWidth; }

int32_t rowCount(const RowSource& source) { return static_cast<int32_t>(source.picture->lines) * rowsPerLine(source); }

uint64_t rowSourceMemory(const RowSource& source) {
    return decodingMemory(*source.picture, source.lines.outWidth, source.lines.widen);
}

PicResult prepareRows(RowSource& source) { return prepareDecoding(*source.picture); }

const PixelWord* nextRow(RowSource& source, PicResult& result) {
    tellTakenRow(source);
    if (source.ended) {
        result = source.result;
        return nullptr;
    }
    source.started = true;
    PixelWord* row = source.row != nullptr ? nextFormOfRow(source) : nullptr;
    if (row == nullptr) {
        PicImage& picture = *source.picture;
        const int16_t y = picture.decoder.walk.y;
        const PixelWord* decoded = decodeNextLine(picture, result);
        source.partial = picture.decoder.mapMade && picture.lines < picture.height;
        if (decoded == nullptr) {
            source.row = nullptr;
            if (result != PicResult::needMore) {
                source.ended = true;
                source.result = result;
            }
            return nullptr;
        }
        source.line = y;
        row = firstRowOf(source, decoded);
    }
    LineProcessing& lines = source.lines;
    if (lines.dither != 0 && lines.ditherLine != nullptr) lines.ditherLine(lines, row);
    source.row = row;
    source.traceDue = true;
    result = PicResult::ok;
    return row;
}

bool rowsRanPastEnd(const RowSource& source) {
    // A source that stops at its read error gives no row of the line it failed in.
    const PicImage& picture = *source.picture;
    if (picture.in.readFailed && picture.stopAtReadError) return false;
    return picture.in.overruns > 0;
}

void closeRowSource(RowSource& source) {
    // The line work's buffers first: they come from the picture's hooks.
    source.lines = LineProcessing{};
    source.row = nullptr;
    closePic(std::move(source.picture));
}
