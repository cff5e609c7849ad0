// MS-DOS directory search (find first, find next) on the host.
//
// A search query is a directory prefix and a name ("PICS\*.*"); "*.*" lists
// every entry. With attribute mask 0 only regular files are found: no directories,
// and no names beginning with '.', which play the part of hidden files. Names come
// in the DOS view (ASCII letters in upper case; in the UTF-8 name style as they are
// on disk), whole, in the directory's order.
// The listing is taken when the search starts, so files made while it runs (the
// program's own outputs) are not found by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Attribute bits of a search mask.
constexpr uint16_t kDosAttrHidden = 0x02;
constexpr uint16_t kDosAttrSystem = 0x04;
constexpr uint16_t kDosAttrDirectory = 0x10;

// DOS error codes of the search.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosNoMoreFiles = 18;

// The search record that find first fills and find next continues.
struct DosSearch {
    std::vector<std::string> names;  // matching entries, DOS view, directory order
    std::size_t next = 0;            // index of the entry find next gives
    std::string foundName;           // the entry found last
};

// 0 with record.foundName set, or a DOS error code.
int dosFindFirst(const char* query, uint16_t attributes, DosSearch& record);
int dosFindNext(DosSearch& record);
