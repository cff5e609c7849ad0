/*
 * Makes a uniquely named directory for a test, reads and writes files in it, and deletes the whole
 * tree when the object dies. The methods turn a name into a full path and pass it to the free
 * functions, which move raw bytes without newline translation. Construction throws on failure,
 * while destruction ignores errors because a destructor must not throw.
 */
#include "support/temp_dir.h"

#include <dirent.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr ? base : "/tmp") + "/tovix-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer, which afterwards holds the
    // real name.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Make everything removable first: tests make read-only files and directories.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // A directory gets its rights back before increment descends into it, so the walk can
        // enter one made unreadable. Links are passed over because permissions would follow them
        // to a target that may lie outside the tree.
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const { writeFileBytes(file(name), bytes); }

void TempDir::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    writeFileBytes(file(name), bytes);
}

std::string TempDir::read(const std::string& name) const { return readFileBytes(file(name)); }

bool TempDir::exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::symlink_status(file(name), ignored).type() != std::filesystem::file_type::not_found;
}

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TempDir::hiddenNames() const {
    std::vector<std::string> hidden;
    for (const std::string& name : list())
        if (name[0] == '.') hidden.push_back(name);
    return hidden;
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A missing file gives an empty string just as an empty one does; exists tells them apart.
    bytes << in.rdbuf();
    return bytes.str();
}

bool writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the file only at the close, so a full disk can show up here and the
    // state is tested afterwards.
    out.close();
    return !out.fail();
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    return writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

long setFileLocalTime(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    // tm counts years from 1900 and months from 0, so February 2001 is stored as 101 and 1.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    // A negative value lets mktime work out from the time zone whether summer time applies on that
    // date.
    when.tm_isdst = -1;
    std::time_t stamp = std::mktime(&when);
    struct utimbuf times {stamp, stamp};
    if (::utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed: " + path);
    return static_cast<long>(stamp);
}
