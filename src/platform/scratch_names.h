// The names of scratch files: hidden, of our own making and recognisable as such,
// and telling which file they stand for. A scratch file beside "X.BMP" is
// ".X.BMP.tovix-k3Qz9a": a dot, the stem (the name it stands for, cut short when a
// long name leaves no room for the rest), ".tovix-" and six letters and digits.
// The marker keeps them apart from the hidden files of other programs (rsync's
// ".X.BMP.k3Qz9a"), so that the files left by a run that was killed can be told
// from theirs and removed (scratch_files.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kScratchSuffixLength = 6;
inline constexpr std::string_view kScratchMarker = ".tovix-";
// The longest name of one component that the host takes (NAME_MAX).
inline constexpr std::size_t kHostNameMax = 255;

// The stem of the scratch names beside the file of that name (one component): the
// name itself, or as much of it as leaves room for the rest, cut before a UTF-8
// character rather than inside one.
std::string scratchStemOf(std::string_view name);

// Whether the entry's name is a scratch name of ours, and if so its stem.
bool scratchStemIn(std::string_view entryName, std::string& stem);
