// Thumbnails of PIC pictures for file managers: the picture as the viewers show it
// (widened as the gdk-pixbuf loader and `tovix -x` widen), brought down to a size
// on its long side by averaging the pixels each thumbnail pixel covers, and written
// as a PNG that says the picture's own size (the freedesktop.org thumbnail keys
// Thumb::Image::Width and Thumb::Image::Height). Over libtovix's C API and libpng
// alone; the rows are taken one at a time, so a thumbnail holds one row of sums.
#pragma once

#include <string>

// What a thumbnail of one picture came to: done, or the reason it was not made.
struct ThumbnailResult {
    bool done = false;
    std::string reason;  // libtovix's text, or what could not be written
};

// The thumbnail of the picture at `input` into `output`, at most `size` pixels on
// its long side (a smaller picture keeps its size). A failed thumbnail leaves no
// output file.
ThumbnailResult makeThumbnail(const std::string& input, const std::string& output, int size);

// The local path a file URI names ("file:///a%20b.pic" is "/a b.pic"; a host part
// may only be "localhost"); a text that is no URI is a path already. Empty for a URI
// of another scheme or host, or one whose escapes are broken.
std::string pathOfUri(const std::string& text);
