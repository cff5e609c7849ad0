// Directory tables: each directory read once per run, its entries keyed by the
// folded name, kept in step with the run's own changes.
#include "platform/directory_tables.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <utility>

#include "platform/dos_path.h"
#include "platform/scratch_names.h"

namespace {

// The process-wide state behind every function here. A look turns a path into a table through
// byPath, whose pointers own nothing: the tables belong to byInode or unreadable, and since those
// hold them by unique_ptr, a table keeps its address while the containers grow. The run's own
// changes go through byPath as well, so an update made under one path shows under each path that
// shares the table.
struct Tables {
    bool active = false;
    // The tables by the host path they were asked for; several paths may share one.
    std::unordered_map<std::string, DirectoryTable*> byPath;
    // Each directory's one table, by device and inode; and the tables of paths that
    // name no directory that can be read.
    std::map<std::pair<dev_t, ino_t>, std::unique_ptr<DirectoryTable>> byInode;
    std::vector<std::unique_ptr<DirectoryTable>> unreadable;
    // Outside a run: the one table, read afresh for every look.
    DirectoryTable transient;
    bool logging = false;
    std::vector<DirectoryChange> log;
    long reads = 0;
};

Tables tables;

// An unknown type is kept as such rather than guessed, so that entryKind can settle it with a stat
// when somebody asks. Sockets, pipes and devices all become other.
EntryKind kindOf(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::file;
        case DT_DIR: return EntryKind::folder;
        case DT_LNK: return EntryKind::link;
        case DT_UNKNOWN: return EntryKind::unknown;
        default: return EntryKind::other;
    }
}

// Names that differ on disk but fold alike share one list: "Pic" at index 0 and "PIC" at index 1
// give "PIC" the list 0, 1. A name already listed exactly only has its kind changed and keeps its
// index.
void addEntry(DirectoryTable& table, const std::string& name, EntryKind kind) {
    std::vector<uint32_t>& same = table.byFolded[foldedName(name)];
    for (uint32_t index : same) {
        if (table.entries[index].name == name) {
            table.entries[index].kind = kind;
            return;
        }
    }
    const auto index = static_cast<uint32_t>(table.entries.size());
    same.push_back(index);
    table.entries.push_back(DirectoryEntry{name, kind});
    std::string stem;
    if (scratchStemIn(name, stem)) table.scratchByStem[stem].push_back(index);
}

// Takes the entry out of the list of its kind of name; the list goes when empty.
void dropIndex(std::unordered_map<std::string, std::vector<uint32_t>>& lists, const std::string& key, uint32_t index) {
    auto found = lists.find(key);
    if (found == lists.end()) return;
    std::vector<uint32_t>& list = found->second;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != index) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // Erasing the map element destroys the vector that list refers to, so nothing may touch it
        // afterwards.
        if (list.empty()) lists.erase(found);
        return;
    }
}

void removeEntry(DirectoryTable& table, const std::string& name) {
    const std::string folded = foldedName(name);
    auto found = table.byFolded.find(folded);
    if (found == table.byFolded.end()) return;
    for (uint32_t index : found->second) {
        if (table.entries[index].name != name) continue;
        // The entry stays in the vector, marked gone, because the other lists hold positions in
        // it. If the name is made again it gets a new entry at the end: remove index 2 of 5 and
        // the new one is index 5.
        table.entries[index].kind = EntryKind::gone;
        std::string stem;
        if (scratchStemIn(name, stem)) dropIndex(table.scratchByStem, stem, index);
        // This may destroy the very list being walked, so the function returns at once.
        dropIndex(table.byFolded, folded, index);
        return;
    }
}

// Reads the directory into the table; false when it cannot be listed. `identity`
// gets its device and inode.
bool readDirectory(DirectoryTable& table, std::pair<dev_t, ino_t>* identity, DIR* dir) {
    struct stat info;
    // Without an identity, as for the transient table, the directory is read whether or not it is
    // known.
    if (identity != nullptr) {
        if (::fstat(::dirfd(dir), &info) != 0) return false;
        *identity = {info.st_dev, info.st_ino};
        auto known = tables.byInode.find(*identity);
        // The table is left empty here. The caller finds the filled one through the identity and
        // drops this one.
        if (known != tables.byInode.end()) return true;  // read already under another name
    }
    ++tables.reads;
    table = DirectoryTable{};
    table.readable = true;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        addEntry(table, name, kindOf(entry->d_type));
    }
    return true;
}

// Returns a reference to the argument itself unless it is empty, so the result must not outlive
// the string passed in.
const std::string& keyOf(const std::string& hostDirectory) {
    static const std::string current = ".";
    return hostDirectory.empty() ? current : hostDirectory;
}

DirectoryTable* cachedTable(const std::string& hostDirectory) {
    auto found = tables.byPath.find(keyOf(hostDirectory));
    return found == tables.byPath.end() ? nullptr : found->second;
}

void record(bool made, const std::string& hostPath, EntryKind kind) {
    if (tables.logging) tables.log.push_back(DirectoryChange{made, kind, hostPath});
}

void made(const std::string& hostPath, EntryKind kind) {
    std::string directory, name;
    splitHostPath(hostPath, directory, name);
    if (DirectoryTable* table = cachedTable(directory); table != nullptr && table->readable) addEntry(*table, name, kind);
    // A folder that was missing is read afresh when it is looked into.
    if (kind == EntryKind::folder) tables.byPath.erase(hostPath);
}

// Only the path's mapping is erased. The table it led to stays with its owner, so references
// handed out earlier remain valid until the run ends.
void removed(const std::string& hostPath) {
    std::string directory, name;
    splitHostPath(hostPath, directory, name);
    if (DirectoryTable* table = cachedTable(directory); table != nullptr && table->readable) removeEntry(*table, name);
    tables.byPath.erase(hostPath);
}

}  // namespace

DirectoryTables::DirectoryTables() {
    tables.byPath.clear();
    tables.byInode.clear();
    tables.unreadable.clear();
    tables.active = true;
}

// Every reference obtained from directoryTable during the run dangles after this.
DirectoryTables::~DirectoryTables() {
    tables.active = false;
    tables.byPath.clear();
    tables.byInode.clear();
    tables.unreadable.clear();
}

std::string foldedName(std::string_view name) { return dosUpperCase(name); }

const DirectoryTable& directoryTable(const std::string& hostDirectory) {
    const std::string& path = keyOf(hostDirectory);
    if (!tables.active) {
        // The one transient table is overwritten, so a reference from an earlier look now shows
        // this directory. If opendir fails it stays empty and not readable.
        tables.transient = DirectoryTable{};
        if (DIR* dir = ::opendir(path.c_str())) {
            readDirectory(tables.transient, nullptr, dir);
            ::closedir(dir);
        }
        return tables.transient;
    }
    if (DirectoryTable* known = cachedTable(path)) return *known;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        // A failure is remembered too: the path is not opened again until a change that makes or
        // removes it erases its mapping.
        tables.unreadable.push_back(std::make_unique<DirectoryTable>());
        return *(tables.byPath[path] = tables.unreadable.back().get());
    }
    auto table = std::make_unique<DirectoryTable>();
    std::pair<dev_t, ino_t> identity{};
    bool read = readDirectory(*table, &identity, dir);
    ::closedir(dir);
    if (!read) {
        tables.unreadable.push_back(std::move(table));
        return *(tables.byPath[path] = tables.unreadable.back().get());
    }
    std::unique_ptr<DirectoryTable>& slot = tables.byInode[identity];
    // An occupied slot means another path already led to this directory. Its table is kept, and
    // the empty one is freed on return.
    if (!slot) slot = std::move(table);
    return *(tables.byPath[path] = slot.get());
}

// Removing the last entry of that folded name destroys the list, so a caller that removes entries
// while walking it should work on a copy.
const std::vector<uint32_t>* entriesFolded(const DirectoryTable& table, const std::string& folded) {
    auto found = table.byFolded.find(folded);
    return found == table.byFolded.end() ? nullptr : &found->second;
}

const std::vector<uint32_t>* scratchEntries(const DirectoryTable& table, const std::string& stem) {
    auto found = table.scratchByStem.find(stem);
    return found == table.scratchByStem.end() ? nullptr : &found->second;
}

EntryKind entryKind(const std::string& hostDirectory, const DirectoryEntry& entry, bool followed) {
    if (entry.kind != EntryKind::link && entry.kind != EntryKind::unknown) return entry.kind;
    if (entry.kind == EntryKind::link && !followed) return EntryKind::link;
    const std::string& directory = keyOf(hostDirectory);
    // The root is joined without a second slash: "/" and "a" give "/a", while an empty directory
    // gives "./a".
    std::string path = directory == "/" ? "/" + entry.name : directory + "/" + entry.name;
    struct stat info;
    // A link whose target is missing fails stat and counts as gone when followed, though the link
    // itself exists.
    if ((followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return EntryKind::gone;
    if (S_ISREG(info.st_mode)) return EntryKind::file;
    if (S_ISDIR(info.st_mode)) return EntryKind::folder;
    if (S_ISLNK(info.st_mode)) return EntryKind::link;
    return EntryKind::other;
}

// The directory is written before the name is taken, so hostPath must not be the same string as
// directory. A trailing slash leaves the name empty: "a/" gives "a" and "".
void splitHostPath(const std::string& hostPath, std::string& directory, std::string& name) {
    std::size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) {
        directory.assign(1, '.');
        name = hostPath;
    } else {
        directory = slash == 0 ? "/" : hostPath.substr(0, slash);
        name = hostPath.substr(slash + 1);
    }
}

void noteEntryMade(const std::string& hostPath, EntryKind kind) {
    if (!tables.active) return;
    // Logged even when no table here holds the directory, since the process that applies the log
    // may have one.
    record(true, hostPath, kind);
    made(hostPath, kind);
}

void noteEntryRemoved(const std::string& hostPath) {
    if (!tables.active) return;
    record(false, hostPath, EntryKind::gone);
    removed(hostPath);
}

void startDirectoryChangeLog() {
    tables.logging = true;
    tables.log.clear();
}

std::vector<DirectoryChange> takeDirectoryChangeLog() {
    std::vector<DirectoryChange> log;
    // The swap leaves the log empty with logging still on, so the next call returns only later
    // changes.
    log.swap(tables.log);
    return log;
}

// Calls made and removed directly, so replayed changes are not logged again. Order counts: a name
// removed and then made ends up present.
void applyDirectoryChanges(const std::vector<DirectoryChange>& changes) {
    if (!tables.active) return;
    for (const DirectoryChange& change : changes) {
        if (change.made) made(change.hostPath, change.kind);
        else removed(change.hostPath);
    }
}

// Counts transient reads as well and is not reset between runs, so compare two values.
long directoryReads() { return tables.reads; }
