// X68K aspect widening: the choice between widening, line repeat and neither, made
// once per picture from its pixel aspect, and the widening of one decoded line.
//
// A widened line of W pixels with factor N holds, after every N input pixels, one
// pixel that averages its two neighbours, and it ends by repeating the last input
// pixel:
//
//   N = 3:  in   a b c   d e f   g
//           out  a b c ~ d e f ~ g g      (~ = average of its neighbours)
#include "lineproc/widen.h"

#include <cstdint>

#include "base/allocation.h"

namespace {

// The ratio bands of aspectX * 100 / aspectY, bounds included.
constexpr int32_t kWideLow = 125, kWideHigh = 150;        // X68K-like: widen by (N+1)/N
constexpr int32_t kDoubleLow = 180, kDoubleHigh = 230;    // about 2:1: double the width
constexpr int32_t kTallLow = 40, kTallHigh = 60;          // about 1:2: repeat every line

// The widened buffer is counted as the DOS program counted it: 4 bytes a pixel word.
constexpr uint16_t kPixelWordDosSize = 4;

}  // namespace

int16_t chooseWidening(const PicImage& picture, int16_t divisor) {
    if (divisor <= 0) return 0;
    if (picture.aspectY == 0) return 0;
    int32_t ratio = static_cast<int32_t>(picture.aspectX) * 100 / picture.aspectY;
    if (ratio >= kWideLow && ratio <= kWideHigh) return divisor;
    if (ratio >= kDoubleLow && ratio <= kDoubleHigh) return 1;
    if (ratio >= kTallLow && ratio <= kTallHigh) return -1;
    return 0;
}

int32_t widenedWidth(int32_t width, int32_t divisor) {
    int32_t product = width * (divisor + 1);
    if (divisor > 1 && product % divisor != 0) product += divisor;
    return product / divisor;
}

namespace {

// The whole groups of n pixels of the line and the pixel inserted after each, from
// input pixel j and output pixel k, which it leaves after the last group. n is N, a
// constant, for the factors that have a loop of their own; N of 0 takes the factor
// given.
template <int N>
void widenGroups(PixelWord* out, const PixelWord* line, int width, int& j, int& k, int factor = N) {
    const int n = N > 0 ? N : factor;
    for (; j + n < width; j += n, k += n + 1) {
        for (int i = 0; i < n; ++i) out[k + i] = line[j + i];
        out[k + n] = averagePixel(line[j + n - 1], line[j + n]);
    }
}

}  // namespace

void setupWidening(LineProcessing& lines, const PicImage& picture, int16_t divisor) {
    lines.widen = 0;
    if (divisor <= 0) return;
    int16_t mode = chooseWidening(picture, divisor);
    if (mode <= 0) {
        lines.widen = mode;
        return;
    }
    // A line without pixels has nothing to widen.
    if (picture.width < 1) return;

    int32_t outWidth = widenedWidth(picture.width, mode);
    // The buffer is N + 1 words longer than the widened line; those spare words are
    // never written.
    int32_t count = outWidth + mode + 1;
    // When the buffer cannot be had the picture is converted unwidened, as if no
    // widening had been asked for: the message says why, and widen, outWidth and the
    // output aspect keep their values. A count beyond 16 bits is refused with the
    // same message, as the 64 KB rule would refuse it.
    if (count > UINT16_MAX) {
        report(lines.events, Event::noMemory, count, kPixelWordDosSize);
        return;
    }
    Block<PixelWord> buffer =
        blockOrReport<PixelWord>(lines.memory, static_cast<uint16_t>(count), kPixelWordDosSize, lines.events);
    if (!buffer) return;

    lines.widenBuf = std::move(buffer);
    lines.widen = mode;
    lines.outWidth = static_cast<int16_t>(outWidth);
    lines.outAspectX = 1;
    lines.outAspectY = 1;
}

PixelWord* widenLine(LineProcessing& lines, const PixelWord* line) {
    PixelWord* out = lines.widenBuf.get();
    const int width = lines.width;
    const int divisor = lines.widen;
    if (width < 1 || divisor < 1) return out;

    // The groups of N pixels start afresh on every line, so the inserted pixels stand
    // in the same columns on every line; a group is followed by its inserted pixel
    // only when a pixel comes after it, so none follows the last input pixel. The
    // factors the options give have a loop of their own, a group's copies unrolled.
    int k = 0;
    int j = 0;
    switch (divisor) {
        case 1: widenGroups<1>(out, line, width, j, k); break;
        case 2: widenGroups<2>(out, line, width, j, k); break;
        case 3: widenGroups<3>(out, line, width, j, k); break;
        case 4: widenGroups<4>(out, line, width, j, k); break;
        case 5: widenGroups<5>(out, line, width, j, k); break;
        default: widenGroups<0>(out, line, width, j, k, divisor); break;
    }
    for (; j + 1 < width; ++j) out[k++] = line[j];
    out[k] = line[width - 1];
    // The loop leaves the last position of the widened line free; it repeats the last
    // input pixel, so the right edge keeps its colour instead of a black column.
    out[lines.outWidth - 1] = line[width - 1];
    return out;
}

PixelWord averagePixel(PixelWord a, PixelWord b) {
    // The three colour bytes at once: a + b is (a ^ b) + 2 (a & b), so its half,
    // rounded down, is (a & b) + (a ^ b) / 2, and with each byte's lowest bit of
    // a ^ b masked off before the shift no byte carries into the next.
    PixelWord half = (a & b) + ((a ^ b) >> 1 & 0x007F7F7Fu);
    return (half & 0x00FFFFFFu) | (a & 0xFF000000u);
}
