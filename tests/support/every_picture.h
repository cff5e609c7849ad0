// Every picture the hosts' tests read as a user's files come: the encoder pictures
// of the golden list (every machine type and depth, odd sizes, 1:2 and 2:1 pixels,
// files cut short and damaged in every way the program knows), the fixtures
// (support/fixture_pictures.h) and the real pictures of ../shared/corpus where it is
// there (said when it is not).
#pragma once

#include <functional>
#include <string>

#include "support/temp_dir.h"

// Hands each picture to `check` by its path (a file in dir, or the corpus's own) and
// its bytes, under a trace of its name; `goldenTool` makes the golden list's
// pictures. The number of pictures handed over.
int forEveryPicture(const TempDir& dir, const std::string& goldenTool,
                    const std::function<void(const std::string& path, const std::string& bytes)>& check);

// What `tovix .q0 -x` makes of the picture (in the C locale), as the hosts show it:
// its exit status and, when it converted, the Q0 bytes.
struct Converted {
    int status = -1;
    std::string q0;
};
Converted convertWidened(const std::string& bytes);

// The library's verdict on the bytes, widened as the hosts widen (divisor 3):
// TOVIX_DONE, or the error that ends the rows; with `finish`, also tovix_finish's
// (TOVIX_ERROR_TRUNCATED for rows made up past the end).
int libraryResult(const std::string& bytes, int* finish = nullptr);
