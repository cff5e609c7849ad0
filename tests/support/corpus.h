// Where the tests find the real pictures made by other people: ../shared/corpus/
// beside the source tree, read in place and never copied into the project. The
// tests that read them read our own fixtures as well (support/fixture_pictures.h),
// so that they test something on a clone without the corpus too.
#pragma once

#include <string>
#include <vector>

// The corpus folder, or an empty string when it is not there (the tests skip their
// corpus part).
std::string corpusDirectory();

// The paths of the corpus's pictures, its files whose names end in ".pic" in any
// case, sorted; none without the corpus.
std::vector<std::string> corpusPictures();

// The same for a test that reads the fixtures first: without the corpus it also
// says on standard output that the test's corpus part is skipped; a corpus folder
// without pictures fails the test.
std::vector<std::string> corpusPicturesOrNote();
