// MS-DOS directory search (find first, find next) on the host.
//
// A search query is a directory prefix and a name: "PICS\*.*" (or "*") lists every
// entry, a plain name ("PICS\X.PIC") the entries a DOS drive takes for it: its
// letters in either case, and for a name ending in '.' the name without extension
// too ("ABC." finds ABC). An entry of exactly the name given comes first, then the
// others in the directory's order. With attribute mask 0 only regular files are
// found (a symbolic link to one too): no directories, and no names beginning with
// '.', which play the part of hidden files. Names come in the DOS view (ASCII
// letters in upper case; in the UTF-8 name style as they are on disk), whole.
//
// The directory is the run's table of it (directory_tables.h), taken when the search
// starts, so files made while it runs (the program's own outputs) are not found by
// it. A name test, when given, is asked about each name before anything else is
// looked at, so only the entries it takes are stat'ed (a link, or an entry whose
// kind the directory did not tell).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/directory_tables.h"

// Attribute bits of a search mask.
constexpr uint16_t kDosAttrHidden = 0x02;
constexpr uint16_t kDosAttrSystem = 0x04;
constexpr uint16_t kDosAttrDirectory = 0x10;

// DOS error codes of the search.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosNoMoreFiles = 18;

// Whether a name (in the DOS view) is one the caller wants.
using DosNameTest = std::function<bool(const std::string& dosName)>;

// The search record that find first fills and find next continues.
struct DosSearch {
    std::string directory;                // the host directory searched
    std::vector<DirectoryEntry> entries;  // its candidates, in the order they are given
    std::size_t next = 0;                 // index of the candidate find next looks at
    uint16_t attributes = 0;
    DosNameTest wanted;                   // the caller's name test, or none
    std::string foundName;                // the entry found last, DOS view
    std::string foundHostName;            // the same, as on disk
};

// 0 with record.foundName set, or a DOS error code.
int dosFindFirst(const char* query, uint16_t attributes, DosSearch& record, DosNameTest wanted = {});
// The same in a directory given by its host path, for a name ("*.*" or a plain one).
int dosFindFirstIn(const std::string& hostDirectory, const std::string& name, uint16_t attributes, DosSearch& record,
                   DosNameTest wanted = {});
int dosFindNext(DosSearch& record);

// The folders in a host directory, by their names on disk, in the directory's order:
// no hidden ones (a name beginning with '.') and no symbolic links to folders.
std::vector<std::string> dosFoldersIn(const std::string& hostDirectory);
// The device and inode of the folder (a link followed), to know a folder met again
// through another name; false when there is none.
bool dosFolderIdentity(const std::string& hostPath, uint64_t& device, uint64_t& inode);

// The host path of the entry found last.
std::string dosFoundHostPath(const DosSearch& record);
