// The line work of one picture between the decoder and the writer: the widening or
// line repeat and the dither, their settings and buffers, and the output geometry
// they give. One record a picture, made by startLineProcessing and filled by
// setupWidening and setupDither; nothing of it is shared between pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "base/events.h"
#include "base/memory_hooks.h"
#include "base/pixel.h"
#include "pic/pic_image.h"

struct LineProcessing;
using DitherLine = void (*)(LineProcessing& lines, PixelWord* line);

// The threshold tables of the dither, made from its pattern for the picture.
struct ThresholdTables {
    uint8_t t2[64] = {};  // 2 * p (0 to 126): the one-bit levels
    uint8_t t1[64] = {};  // p (0 to 63): green of 16 colours, blue of 256
    uint8_t th[64] = {};  // p / 2 (0 to 31): red and green of 256 colours
};

struct LineProcessing {
    int16_t width = 0;               // pixels of a line as it comes from the decoder
    int16_t outWidth = 0;            // pixel words of a line handed on
    int16_t outAspectX = 0, outAspectY = 0;  // aspect for the report and the writers
    int16_t widen = 0;               // 0 none, N > 0 widen by (N+1)/N, negative: line repeat
    Block<PixelWord> widenBuf;       // target of widening
    int16_t dither = 0;              // dither request; 0 = none
    DitherLine ditherLine = nullptr;
    Block<uint8_t> ditherPalette;    // palette of the 256-colour dither
    int16_t ditherRow = 0;           // line counter of the dither
    ThresholdTables thresholds;
    int traceLevel = 0;              // the line-number trace (-z, -z2)
    const MemoryHooks* memory = nullptr;  // the picture's hooks, for the buffers above
    EventSink events;
};

// The line work of a picture that is handed on as decoded: its width and aspect,
// no widening and no dither (whatever the record held before).
void startLineProcessing(LineProcessing& lines, const PicImage& picture);
