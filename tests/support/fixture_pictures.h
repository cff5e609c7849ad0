// Our own small PIC files, for the tests that read whole pictures as a user's files
// come: one of every machine type (the X68000, machines 1, 2 and 3, the generic
// machine 15 and a machine the decoder does not know), every depth the decoder
// reads, two pixels a code (type words 0x0021 and 0x0121), the comment forms, and
// each way a damaged file ends that the decoder tells apart. They are made by our
// test encoder (support/pic_encoder.h) when a test asks for them, so they are the
// same bytes every run; each comes with what the decoder and the program make of
// it. The tests run over them always, and over ../shared/corpus/ as well where it
// is there (support/corpus.h).
#pragma once

#include <string>
#include <vector>

#include "pic/pic_image.h"
#include "support/pic_encoder.h"

struct FixturePicture {
    std::string name;                    // a file name for it, "x68k_15.pic"
    PicPicture picture;                  // what was encoded
    PicDamage damage;                    // and how the file was damaged
    std::string bytes;                   // the file
    PicResult opened = PicResult::ok;    // the open's result
    PicResult decoded = PicResult::ok;   // after a good open, how the decoding ends
    bool told = false;                   // the decoder tells something on the way (a message)

    // The program converts it (exit status 0); otherwise it converts nothing and
    // fails (exit status 1).
    bool converts() const { return opened == PicResult::ok && decoded == PicResult::ok; }
    // Nothing is cut off the file: when it converts, its pixels are exactly those of
    // expectedLines(picture, damage).
    bool whole() const { return damage.cutAt < 0 && damage.dropLast == 0; }
    // Converted whole without a word.
    bool sound() const { return converts() && whole() && !told; }
};

// Every fixture, sound ones first, in a fixed order.
const std::vector<FixturePicture>& fixturePictures();
