// The names of files: the lead-byte rule for the backslash, the extension dot, and
// the case of an extension.
#include "base/file_names.h"

#include <string_view>

#include "base/name_case.h"
#include "platform/dos_path.h"

namespace {

// Position of the last '\' that is a separator (npos when none): a 0x5C that is
// the second byte of a double-byte character belongs to that character.
std::size_t lastBackslash(const std::string& path) {
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (isLeadByte(c) && i + 1 < path.size()) ++i;
        else if (c == '\\') found = i;
    }
    return found;
}

// Where the extension dot is (npos when none). One leading '.' is skipped, and a
// second one after it, so "." and ".." are no extension dots; then the search
// starts after the last '/', and after the last '\' beyond that, and takes the last
// '.' from there. Neither '.' nor '/' can be the second byte of a double-byte
// character, so only the '\' needs the lead-byte rule: without it a name such as
// "A.表" (the second byte of 表 is 0x5C) would be taken for one without extension.
std::size_t extensionDot(const std::string& path) {
    std::size_t start = 0;
    if (start < path.size() && path[start] == '.') ++start;
    if (start < path.size() && path[start] == '.') ++start;
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash >= start) start = slash;
    std::size_t backslash = lastBackslash(path);
    if (backslash != std::string::npos && backslash >= start) start = backslash;
    std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot >= start) return dot;
    return std::string::npos;
}

// The extension as the name it goes on wants it. The DOS style writes it as given
// (DOS shows names in upper case). The UTF-8 style keeps the case of the name it is
// formed from (name_case.h): that of the old extension, or, without one, of the
// name up to its first '.'.
std::string extensionInCaseOf(const std::string& path, std::size_t dot, const char* extension) {
    if (nameStyle() == NameStyle::dos) return extension;
    std::size_t from = dot != std::string::npos ? dot + 1 : dosNamePart(path);
    std::size_t to = path.find('.', from);
    return inCaseOf(std::string_view(path).substr(from, to == std::string::npos ? std::string::npos : to - from),
                    extension);
}

}  // namespace

std::size_t fileNamePart(const std::string& path) {
    std::size_t result = 0;
    for (std::size_t i = 0; i < path.size();) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == ':' || c == '/' || c == '\\') result = i + 1;
        if (isLeadByte(c) && i + 1 < path.size()) i += 2;
        else i += 1;
    }
    return result;
}

void replaceExtension(std::string& path, const char* extension) {
    std::size_t dot = extensionDot(path);
    std::string added = extensionInCaseOf(path, dot, extension);
    if (dot == std::string::npos) {
        path += '.';
        path += added;
    } else {
        path.replace(dot + 1, std::string::npos, added);
    }
}

void addDefaultExtension(std::string& path, const char* extension) {
    std::size_t dot = extensionDot(path);
    if (dot != std::string::npos) return;
    std::string added = extensionInCaseOf(path, dot, extension);
    path += '.';
    path += added;
}

std::string backupNameOf(const std::string& target) {
    std::string backup = target;
    replaceExtension(backup, "bak");
    return backup;
}
