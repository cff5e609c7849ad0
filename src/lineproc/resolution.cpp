// The aspect-to-resolution rule.
#include "lineproc/resolution.h"

Resolution resolutionOf(int16_t aspectX, int16_t aspectY, bool& known) {
    Resolution result;
    int16_t m = aspectX;
    int16_t n = aspectY;
    while ((m & 1) == 0 && (n & 1) == 0 && !(m == 0 && n == 0)) {
        m = static_cast<int16_t>(m >> 1);
        n = static_cast<int16_t>(n >> 1);
    }
    known = m != 0 && n != 0;
    if (!known || m == n) return result;
    // The pair reads pixel width : pixel height, so a pixel wider than tall gets the
    // smaller horizontal resolution; small pairs are scaled up to useful numbers.
    int32_t factor = 1;
    if (m <= 5 && n <= 5) factor = 50;
    else if (m <= 10 && n <= 10) factor = 25;
    else if (m <= 50 && n <= 50) factor = 10;
    result.horizontal = static_cast<int32_t>(n) * factor;
    result.vertical = static_cast<int32_t>(m) * factor;
    return result;
}
