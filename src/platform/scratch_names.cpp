// Scratch names: the stem that a name gives, and the stem that a scratch name holds.
#include "platform/scratch_names.h"

namespace {

constexpr std::size_t kLongestStem = kHostNameMax - 1 - kScratchMarker.size() - kScratchSuffixLength;

bool isSuffixCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string scratchStemOf(std::string_view name) {
    if (name.size() <= kLongestStem) return std::string(name);
    std::size_t end = kLongestStem;
    // A byte 10xxxxxx continues a UTF-8 character: the cut goes before its first byte.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end == 0 ? kLongestStem : end));
}

bool scratchStemIn(std::string_view entryName, std::string& stem) {
    const std::size_t tail = kScratchMarker.size() + kScratchSuffixLength;
    if (entryName.size() < 2 + tail || entryName[0] != '.') return false;
    const std::size_t marker = entryName.size() - tail;
    if (entryName.substr(marker, kScratchMarker.size()) != kScratchMarker) return false;
    for (char c : entryName.substr(marker + kScratchMarker.size()))
        if (!isSuffixCharacter(c)) return false;
    stem.assign(entryName.substr(1, marker - 1));
    return true;
}
