// The pictures of the benchmark: each kind is drawn by a plain function of the pixel
// position and a fixed seed, so a picture of a given kind and size is the same on
// every run and every machine, and the sizes of one kind show the same drawing.
#pragma once

#include <cstdint>
#include <string>

#include "support/pic_encoder.h"

// What a picture stands for, which decides the targets that apply to it.
enum class BenchKind {
    cartoon,  // flat areas, outlines, long runs and chains, a dozen colours; 15-bit
    photo,    // smooth gradients with noise: almost every pixel a change point; 24-bit
    photo15,  // the photo's waves and noise in 15-bit colour: change points, cache hits and chains mixed
    x68k,     // an X68000 picture: sky gradient, hills, tiled fields, a shaded ball; 15-bit
    palette4, // a 16-colour palette picture with tiled half-tones; 4-bit
};

struct BenchPicture {
    BenchKind kind = BenchKind::cartoon;
    uint16_t width = 0;
    uint16_t height = 0;
    std::string fileName;  // a DOS 8.3 name in upper case, such as CART1K.PIC
};

// The label of a kind as the table shows it.
const char* kindName(BenchKind kind);

// The picture, ready for the encoder. Cartoon and photo pictures carry the 13:9
// aspect of the X68000's wide pixels, so that widening applies to them.
PicPicture drawBenchPicture(const BenchPicture& wanted);
