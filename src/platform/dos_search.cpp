// Find first and find next over the run's table of a host directory, with the
// entries a DOS attribute mask lets through.
#include "platform/dos_search.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/dos_path.h"

namespace {

// Only these two spellings take the whole directory, names without a dot included. Any other text
// is looked up as a name, so narrower choices are left to the caller's name test.
bool everything(const std::string& name) { return name == "*.*" || name == "*"; }

// The entries a plain name finds: those of its folded name and, for a name ending
// in '.', those without extension that are the name without it; exactly the name
// given first, then the rest in directory order.
std::vector<DirectoryEntry> entriesNamed(const DirectoryTable& table, const std::string& name) {
    // Works on a copy of the index list, since the sorting and regrouping below must not disturb
    // the table's own order.
    std::vector<uint32_t> found;
    if (const std::vector<uint32_t>* same = entriesFolded(table, foldedName(name))) found = *same;
    if (name.size() > 1 && name.back() == '.') {
        if (const std::vector<uint32_t>* bare = entriesFolded(table, foldedName(name.substr(0, name.size() - 1))))
            for (uint32_t index : *bare)
                if (table.entries[index].name.find('.') == std::string::npos) found.push_back(index);
        // Indexes are positions in the table, so sorting them puts the two groups back into one
        // directory order.
        std::sort(found.begin(), found.end());
    }
    auto exact = [&](uint32_t index) {
        const std::string& entry = table.entries[index].name;
        return entry == name || entry + "." == name;
    };
    // Being stable, the partition keeps directory order within both groups: for "makefile",
    // entries "Makefile" at 3 and "makefile" at 7 come out as 7, 3.
    std::stable_partition(found.begin(), found.end(), exact);
    std::vector<DirectoryEntry> entries;
    for (uint32_t index : found) entries.push_back(table.entries[index]);
    return entries;
}

}  // namespace

int dosFindFirst(const char* searchQuery, uint16_t attributes, DosSearch& record, DosNameTest wanted) {
    std::string query = searchQuery;
    std::size_t split = dosNamePart(query);
    std::string prefix = query.substr(0, split);
    // The prefix keeps its separator or drive: "SUB\*.*" splits into "SUB\" and "*.*". Only the
    // directory goes through hostPath; the name stays as typed for matching.
    return dosFindFirstIn(hostPath(prefix.empty() ? "." : prefix), query.substr(split), attributes, record,
                          std::move(wanted));
}

int dosFindFirstIn(const std::string& hostDirectory, const std::string& name, uint16_t attributes, DosSearch& record,
                   DosNameTest wanted) {
    // Clears what an earlier search left in the record, so hostDirectory must not refer to a
    // string inside it.
    record = DosSearch{};
    record.directory = hostDirectory;
    record.attributes = attributes;
    record.wanted = std::move(wanted);
    const DirectoryTable& table = directoryTable(record.directory);
    if (!table.readable) return kDosPathNotFound;
    if (everything(name)) {
        for (const DirectoryEntry& entry : table.entries)
            if (entry.kind != EntryKind::gone) record.entries.push_back(entry);
    } else {
        record.entries = entriesNamed(table, name);
    }
    int status = dosFindNext(record);
    // A name that finds nothing is reported as a missing file, whereas a search for everything
    // that comes up empty simply has no more files.
    if (status == kDosNoMoreFiles && !everything(name)) return kDosFileNotFound;
    return status;
}

int dosFindNext(DosSearch& record) {
    while (record.next < record.entries.size()) {
        // The position moves on before any test, so a rejected entry is not looked at again and
        // the next call resumes just after the last one found.
        const DirectoryEntry& entry = record.entries[record.next++];
        if (entry.name[0] == '.' && (record.attributes & kDosAttrHidden) == 0) continue;
        // DOS shows names in upper case; the UTF-8 style keeps them as they are.
        std::string shown = nameStyle() == NameStyle::dos ? dosUpperCase(entry.name) : entry.name;
        // The test sees the name as shown, so in the DOS style a host file "x1.pic" is offered to
        // it as "X1.PIC".
        if (record.wanted && !record.wanted(shown)) continue;
        EntryKind kind = entryKind(record.directory, entry);
        // The directory bit adds folders to the files rather than selecting folders alone.
        // Anything that is neither is passed over whatever the mask.
        bool wantedKind = kind == EntryKind::file ||
                          (kind == EntryKind::folder && (record.attributes & kDosAttrDirectory) != 0);
        if (!wantedKind) continue;
        record.foundName = shown;
        // The host spelling is kept beside the shown name because dosFoundHostPath needs it to
        // reach the file on a host that tells letter case apart.
        record.foundHostName = entry.name;
        return 0;
    }
    return kDosNoMoreFiles;
}

std::string dosFoundHostPath(const DosSearch& record) {
    if (record.directory == "." || record.directory.empty()) return record.foundHostName;
    if (record.directory == "/") return "/" + record.foundHostName;
    return record.directory + "/" + record.foundHostName;
}

std::vector<std::string> dosFoldersIn(const std::string& hostDirectory) {
    std::vector<std::string> folders;
    const DirectoryTable& table = directoryTable(hostDirectory);
    for (const DirectoryEntry& entry : table.entries) {
        // Skipping names with a leading dot also leaves out "." and "..", so a caller that
        // descends into the results does not come back to the same folder or its parent.
        if (entry.kind == EntryKind::gone || entry.name[0] == '.') continue;
        if (entryKind(hostDirectory, entry, false) == EntryKind::folder) folders.push_back(entry.name);
    }
    return folders;
}

bool dosFolderIdentity(const std::string& hostPath, uint64_t& device, uint64_t& inode) {
    struct stat info;
    // stat follows links, so a link to a folder yields the identity of the folder itself. On
    // failure device and inode keep their old values.
    if (::stat(hostPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    device = static_cast<uint64_t>(info.st_dev);
    inode = static_cast<uint64_t>(info.st_ino);
    return true;
}
