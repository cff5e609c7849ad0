// The test pattern the golden list and the output tests encode: a picture of any
// kind and size whose pixels meet the decoder's runs, chains and colour cache and
// whose palette meets the dither and the colour tables.
#pragma once

#include <cstdint>

#include "support/pic_encoder.h"

// The left third a gradient of red across and green down, the middle flat blocks,
// the right third diagonal stripes that the encoder writes as chains, the intensity
// bit set on every other pixel; index pictures take the same layout in palette
// indices, with a palette of 2^depth entries at the file's precision where the
// machine carries one (machine 0 and 15). The same bytes every run: the golden list
// depends on them.
PicPicture patternPicture(const PicKind& kind, uint16_t width, uint16_t height);
