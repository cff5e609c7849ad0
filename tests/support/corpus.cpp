/*
 * Finds the folder of real pictures beside the source tree and lists the picture files directly in
 * it. An absent folder becomes an empty path and then an empty list, so a test can go on without
 * it.
 */
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

std::string corpusDirectory() {
    const std::string directory = TOVIX_SOURCE_DIR "/../shared/corpus";
    std::error_code ignored;
    return std::filesystem::is_directory(directory, ignored) ? directory : std::string();
}

std::vector<std::string> corpusPictures() {
    std::vector<std::string> pictures;
    const std::string directory = corpusDirectory();
    if (directory.empty()) return pictures;
    std::error_code ignored;
    // The directory's order is unspecified, hence the sort below; a folder that cannot be opened
    // gives an empty loop, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        if (extension == ".pic") pictures.push_back(entry.path().string());
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

std::vector<std::string> corpusPicturesOrNote() {
    if (corpusDirectory().empty()) {
        std::printf("note: no corpus at %s, its part is skipped\n", TOVIX_SOURCE_DIR "/../shared/corpus");
        return {};
    }
    std::vector<std::string> pictures = corpusPictures();
    // ASSERT would not compile in a function that returns a value; this marks the test failed and
    // still returns.
    EXPECT_FALSE(pictures.empty()) << "the corpus folder holds no pictures";
    return pictures;
}
