// The case of a part of a name, and a text put into it.
#include "base/name_case.h"

namespace {

bool writtenInCapitals(std::string_view part) {
    bool capitals = false, smalls = false;
    for (char c : part) {
        capitals = capitals || (c >= 'A' && c <= 'Z');
        smalls = smalls || (c >= 'a' && c <= 'z');
    }
    return capitals && !smalls;
}

}  // namespace

std::string inCaseOf(std::string_view part, std::string_view text) {
    const bool upper = writtenInCapitals(part);
    std::string cased(text);
    for (char& c : cased) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return cased;
}
