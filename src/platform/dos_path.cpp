// DOS-style paths on the host: components found without regard to letter case,
// drive prefixes dropped, new names kept as given.
#include "platform/dos_path.h"

#include <limits.h>

#include <vector>

#include "platform/directory_tables.h"

namespace {

// Read at every call by the splitting, comparing and mapping code here, so changing it partway
// through a run would make the same bytes split or compare differently.
NameStyle style = NameStyle::dos;

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A lead byte and its partner are copied together, so the 0x5C in the pair 0x83 0x5C never
        // reaches the separator test. A lead byte that ends the path has no partner and is copied
        // as a single byte.
        if (isLeadByte(c) && i + 1 < path.size()) {
            current += path[i];
            current += path[++i];
        } else if (c == '\\' || c == '/') {
            // Empty pieces are dropped, so doubled, leading and trailing separators leave no trace
            // in the result. The caller has to look for a leading one itself.
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += path[i];
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

std::string joinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base == "/") return "/" + name;
    return base + "/" + name;
}

// The entry of directory `base` (a host path, "" for the current directory) that
// names `component`, in the host's spelling, or the component as given: the entry
// of exactly that name, else the first in directory order that a DOS drive takes
// for it. The directory's table (directory_tables.h) is read once in a run.
std::string findComponent(const std::string& base, const std::string& component) {
    if (component == "." || component == "..") return component;
    const DirectoryTable& table = directoryTable(base);
    const std::vector<uint32_t>* same = entriesFolded(table, foldedName(component));
    if (same == nullptr) return component;
    // With "Readme" and "README" both in the directory, "README" must find itself even when it is
    // listed second, while "readme" takes whichever is listed first.
    for (uint32_t index : *same)
        if (table.entries[index].name == component) return component;
    return table.entries[same->front()].name;
}

}  // namespace

void setNameStyle(NameStyle newStyle) { style = newStyle; }

NameStyle nameStyle() { return style; }

bool isLeadByte(unsigned char c) {
    // The gap 0xA0 to 0xDF holds single-byte characters. Outside the DOS style the answer is false
    // for every byte, which switches off the pair handling in all the loops that ask.
    return style == NameStyle::dos && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}

std::size_t characterLength(const unsigned char* p, std::size_t left) {
    if (style == NameStyle::dos) return isLeadByte(p[0]) && left >= 2 ? 2 : 1;
    // The first byte sets the length: 0xE3 gives 3 and 0xC3 gives 2, while a stray continuation
    // byte such as 0x80 gives 1.
    std::size_t length = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 && p[0] <= 0xDF ? 2 : 1;
    // Bytes from 0xF5 up came out as 3 above and are turned back here. The check against left
    // keeps the loop below within the bytes that are there.
    if (p[0] >= 0xF5 || length > left) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return length;
}

bool dosNamesEqual(std::string_view a, std::string_view b) {
    if (style == NameStyle::host) return a == b;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (isLeadByte(x) && i + 1 < a.size()) {
            // The second byte may have the value of an ASCII letter: folding would make 0x83 0x61
            // equal to 0x83 0x41, a different character.
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (upperAscii(x) != upperAscii(y)) {
            return false;
        }
    }
    return true;
}

std::string dosUpperCase(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (isLeadByte(c) && i + 1 < out.size()) ++i;
        else out[i] = static_cast<char>(upperAscii(c));
    }
    return out;
}

bool hostNameFits(std::string_view dosPath) {
    const std::string host = hostPath(dosPath);
    // PATH_MAX counts the terminating null, so a path of exactly that many bytes is already too
    // long; NAME_MAX below does not count it.
    if (host.size() >= PATH_MAX) return false;
    std::size_t from = 0;
    while (from <= host.size()) {
        std::size_t end = host.find('/', from);
        if (end == std::string::npos) end = host.size();
        if (end - from > NAME_MAX) return false;
        from = end + 1;
    }
    return true;
}

std::size_t dosNamePart(std::string_view dosPath) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < dosPath.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(dosPath[i]);
        if (isLeadByte(c) && i + 1 < dosPath.size()) {
            ++i;
        } else if (c == '/' || (style != NameStyle::host && (c == '\\' || c == ':'))) {
            // Each separator moves the start on, so the last one decides: "A:SUB\X.PIC" gives 6.
            start = i + 1;
        }
    }
    return start;
}

std::string hostPath(std::string_view dosPath) {
    if (style == NameStyle::host) return dosPath.empty() ? std::string(".") : std::string(dosPath);
    // The drive goes before the test for a leading separator, so that "A:\X" still counts as
    // absolute. Only a letter makes a drive: "1:X" stays whole.
    if (dosPath.size() >= 2 && dosPath[1] == ':' && upperAscii(static_cast<unsigned char>(dosPath[0])) >= 'A' &&
        upperAscii(static_cast<unsigned char>(dosPath[0])) <= 'Z') {
        dosPath.remove_prefix(2);
    }
    bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
    std::string result = absolute ? "/" : "";
    for (const std::string& component : splitComponents(dosPath)) {
        // Each component is looked up in the directory resolved so far, already in host spelling:
        // for "sub\x.pic" with a folder "SUB" on the host, the second lookup is made in "SUB".
        result = joinPath(result, findComponent(result, component));
    }
    return result.empty() ? std::string(".") : result;
}
