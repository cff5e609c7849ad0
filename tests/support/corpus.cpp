#include "support/corpus.h"

#include <filesystem>

std::string corpusDirectory() {
    const std::string directory = TOVIX_SOURCE_DIR "/../shared/corpus";
    std::error_code ignored;
    return std::filesystem::is_directory(directory, ignored) ? directory : std::string();
}
