// The directories a run looks into, each read once.
//
// While a run holds its DirectoryTables, the first look into a host directory reads
// it whole (opendir and readdir, the kind of each entry from d_type, nothing
// stat'ed) into a table of its entries in directory order, keyed by the folded name
// that a DOS drive compares (ASCII letters in upper case, double-byte characters as
// they are). Every later name lookup, find first and wildcard expansion in that
// directory walks the table: a run over a folder of thousands of pictures reads the
// folder once instead of once for every name. The tables are kept in step with the
// run's own changes (the files it puts in place, renames and removes, and the
// folders it makes), so the directory is never read again; what other programs
// change in it meanwhile is not seen, as a DOS program saw a directory listing it
// had taken. Two names of one directory (a link to it, "pics" and "./pics") share
// one table.
//
// Outside a run (tests, tools) every look reads the directory afresh: a table is
// good until the next one is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What an entry is, as the directory tells it (d_type): a symbolic link is told as
// one, and an entry of a file system that does not say is unknown.
enum class EntryKind : uint8_t { file, folder, link, other, unknown, gone };

struct DirectoryEntry {
    std::string name;  // as on disk
    EntryKind kind = EntryKind::unknown;
};

struct DirectoryTable {
    bool readable = false;                 // the directory could be read (it exists and may be listed)
    std::vector<DirectoryEntry> entries;   // in directory order; a removed one is gone
    std::unordered_map<std::string, std::vector<uint32_t>> byFolded;  // folded name: its entries, in order
    // The entries that are scratch names of ours (scratch_names.h), by the stem they
    // hold, so that the scratch files beside a name are found without a walk.
    std::unordered_map<std::string, std::vector<uint32_t>> scratchByStem;
};

// Holds the tables for the length of a run; at its end they are forgotten. Not nested.
class DirectoryTables {
public:
    DirectoryTables();
    ~DirectoryTables();
    DirectoryTables(const DirectoryTables&) = delete;
    DirectoryTables& operator=(const DirectoryTables&) = delete;
};

// The name as a DOS drive compares it: ASCII letters in upper case, double-byte
// characters (dos_path.h) as they are.
std::string foldedName(std::string_view name);

// The table of the host directory ("" and "." are the current one).
const DirectoryTable& directoryTable(const std::string& hostDirectory);

// The entries of the table with that folded name, in directory order, or none.
const std::vector<uint32_t>* entriesFolded(const DirectoryTable& table, const std::string& folded);

// The entries of the table that are scratch names of that stem, in directory order,
// or none.
const std::vector<uint32_t>* scratchEntries(const DirectoryTable& table, const std::string& stem);

// What the entry of the host directory is, a symbolic link followed: its kind from
// the table, or, for a link and an entry of unknown kind, from stat. `followed`
// false takes a link as a link (lstat for an unknown one).
EntryKind entryKind(const std::string& hostDirectory, const DirectoryEntry& entry, bool followed = true);

// The directory and the name of a host path: "a/b/c" is "a/b" and "c", "c" is "."
// and "c", "/c" is "/" and "c".
void splitHostPath(const std::string& hostPath, std::string& directory, std::string& name);

// The run's own changes, told by the platform operations that make them: a name
// that now names an entry of that kind, and one that names nothing any more.
void noteEntryMade(const std::string& hostPath, EntryKind kind);
void noteEntryRemoved(const std::string& hostPath);

// The changes told since the log was started, for a process that runs part of the
// run for another (--jobs): the other applies them to its own tables.
struct DirectoryChange {
    bool made = false;  // made, or removed
    EntryKind kind = EntryKind::file;
    std::string hostPath;
};
void startDirectoryChangeLog();
std::vector<DirectoryChange> takeDirectoryChangeLog();
void applyDirectoryChanges(const std::vector<DirectoryChange>& changes);

// How many directories have been read so far, for the tests that count them.
long directoryReads();
