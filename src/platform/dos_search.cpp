// Find first and find next over a host directory listing taken when the search
// starts, with the entries a DOS attribute mask lets through.
#include "platform/dos_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos_path.h"

namespace {

bool wanted(const std::string& directory, const std::string& name, uint16_t attributes) {
    if (name == "." || name == "..") return false;
    if (name[0] == '.' && (attributes & kDosAttrHidden) == 0) return false;
    struct stat info;
    std::string path = directory == "/" ? "/" + name : directory + "/" + name;
    if (::stat(path.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode)) return true;
    return S_ISDIR(info.st_mode) && (attributes & kDosAttrDirectory) != 0;
}

}  // namespace

int dosFindFirst(const char* searchQuery, uint16_t attributes, DosSearch& record) {
    record = DosSearch{};
    std::string query = searchQuery;
    std::size_t split = dosNamePart(query);
    std::string prefix = query.substr(0, split);
    std::string pattern = query.substr(split);
    std::string directory = hostPath(prefix.empty() ? "." : prefix);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return kDosPathNotFound;
    bool everything = pattern == "*.*" || pattern == "*";
    while (dirent* entry = ::readdir(dir)) {
        if (!everything && !dosNamesEqual(entry->d_name, pattern)) continue;
        if (!wanted(directory, entry->d_name, attributes)) continue;
        // DOS shows names in upper case; the UTF-8 style keeps them as they are.
        record.names.push_back(nameStyle() == NameStyle::dos ? dosUpperCase(entry->d_name) : std::string(entry->d_name));
    }
    ::closedir(dir);
    if (record.names.empty()) return everything ? kDosNoMoreFiles : kDosFileNotFound;
    return dosFindNext(record);
}

int dosFindNext(DosSearch& record) {
    if (record.next >= record.names.size()) return kDosNoMoreFiles;
    record.foundName = record.names[record.next++];
    return 0;
}
