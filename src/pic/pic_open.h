// Opening and closing a PIC file: ID, comment with its structured forms, header,
// machine-15 extension and palette, read into a new PicImage.
#pragma once

#include <cstdint>
#include <memory>

#include "pic/pic_image.h"

// Opens the file and reads everything up to the picture data; afterwards the bit
// reader stands at the first bit of the picture data. The small-buffer flag chooses
// a 2048-byte input buffer (header report) instead of 24576 bytes. On failure the
// reason is printed and nothing is given.
std::unique_ptr<PicImage> openPic(const char* path, int smallBuffer);

// Reads the keys of a "/MM/" comment header into the record.
void parseMmHeader(PicImage& picture);

// Releases the record and everything it owns; safe on a partly built record.
void closePic(std::unique_ptr<PicImage> picture);

// The fixed 256-colour palette: entry 32*g + 4*r + b with green and red levels 0-7
// and blue levels 0-3. If it cannot be allocated the program ends with status 1.
std::unique_ptr<uint8_t[]> build256Palette();
