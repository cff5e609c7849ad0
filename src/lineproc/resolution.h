// The resolution an output file gives a picture: the dots per inch, horizontal and
// vertical, that show its pixel aspect on a printer or a screen that honours them.
#pragma once

#include <cstdint>

struct Resolution {
    int32_t horizontal = 100;
    int32_t vertical = 100;
};

// The resolution of a pixel aspect width:height. Common factors of 2 go first; a
// pair with a 0 (a machine the decoder does not know) gives 100, 100 and known
// false; square pixels give 100, 100. Otherwise a pixel wider than tall gets the
// smaller horizontal number, and small pairs are scaled up to useful numbers: 13:9
// gives 90, 130.
Resolution resolutionOf(int16_t aspectX, int16_t aspectY, bool& known);
