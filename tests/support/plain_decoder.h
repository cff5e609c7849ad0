// A plain PIC decoder for the tests, to hold the program's decoder against: one bit,
// one field and one pixel at a time, straight from the description of the format in
// src/pic (reconstruct.h, colour_readers.h, bit_reader.h), with none of the
// decoder's speed: the whole file in memory, a byte per pixel for the code map, the
// colour cache as a list of slots in the order of their use. It tells the same
// events at the same points as the program's decoder and hands on the same rows as
// the row source (without widening or dither), so that the two can be compared on
// any file, damaged or not, with or without the trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pic/pic_image.h"

// The bits of a file, most significant first, with the reader's rule for its end:
// past the last byte come zeros, four bytes to each read past the end, which is told
// to the sink at the first bit taken from it; the one after those allowed fails the
// reader, and nothing more is told.
struct PlainBits {
    std::vector<uint8_t> bytes;  // the whole file
    uint64_t bit = 0;            // the next bit, from the start of the file
    int overrunsAllowed = 1;
    int overruns = 0;
    bool failed = false;
    EventSink events;

    int take();                  // one bit
    uint32_t take(int n);        // n bits, the last 32 of them kept
    uint32_t length();           // the run-length code
};

// The bits of the file at path from the bit at which the picture's reader stands, with
// the reader's allowance of reads past the end and its sink.
PlainBits plainBitsOf(const PicImage& picture, const std::string& path);

// Reads the chain of the change point (x, y) from the bits, with its trace when the
// picture traces, into a code map of a byte per pixel (rows of the picture's width,
// as many as the picture has lines to decode).
void readPlainChain(const PicImage& picture, PlainBits& bits, std::vector<std::vector<uint8_t>>& codes, long x,
                    long y);

// Where the rows go; take gives false when it takes no more.
struct PlainTarget {
    void* context = nullptr;
    bool (*take)(void* context, const PixelWord* row) = nullptr;
};

// Decodes the picture data of a picture that openPic has opened from path, and hands
// every row on as the row source gives them: two pixels a code as two rows, the
// line numbers of -z after each. The same results, the same rows and the same events
// (refused when the target refused a row). Memory never runs short here.
PicResult decodePlainly(PicImage& picture, const std::string& path, const PlainTarget& target);
