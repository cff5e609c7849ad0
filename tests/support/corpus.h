// Where the tests find the real pictures made by other people: ../shared/corpus/
// beside the source tree, read in place and never copied into the project.
#pragma once

#include <string>
#include <vector>

// The corpus folder, or an empty string when it is not there (the tests that need
// it skip).
std::string corpusDirectory();

// The paths of the corpus's pictures, its files whose names end in ".pic" in any
// case, sorted; none without the corpus.
std::vector<std::string> corpusPictures();
