// Wildcard expansion of picture arguments. The pattern's directory is searched with
// the DOS directory search (ordinary files only) over the run's table of it, and
// each entry's name is tested by the program's own matcher against the pattern's
// file-name part before anything else is asked of the entry, so the richer syntax
// ('*', '?', '[...]' classes with ranges and '^') and Shift-JIS double-byte
// characters work the same on every drive, and only matches are stat'ed. A plain
// name is looked up by its folded name in the table, not matched against every
// entry. One match is given per call. In the UTF-8 name style (platform/dos_path.h)
// a character is a UTF-8 character, the names keep their own letters and the
// pattern its own separators; letters are matched without regard to ASCII case in
// both styles.
#include "cli/wildcard.h"

#include "platform/dos_path.h"
#include "platform/dos_search.h"

namespace {

// The one expansion of the program. expandFirst fills it and expandNext goes on
// from it until a call gives something other than a match.
struct WildcardScan {
    DosSearch search;           // the directory-search record, kept between calls
    std::string prefix;         // the directory prefix as the results show it
    NamePattern name;           // the pattern's file-name part
    bool foundAny = false;      // this expansion has given at least one match
    std::string hostPath;       // the last match on the host
};

WildcardScan scan;

// One character of a pattern or a name: a single byte, a Shift-JIS lead byte with
// the byte after it (lead * 256 + trail), or a UTF-8 character (its code point). A
// byte that begins no UTF-8 character is one unit of its own, valued above every
// code point. 0 is the end of the text.
struct Unit {
    unsigned value = 0;
    bool multiByte = false;
};

constexpr unsigned kStrayByte = 0x110000;

// The unit at p, which is not the end, and its length.
Unit unitAt(const unsigned char* p, std::size_t& length) {
    std::size_t left = 1;
    while (left < 4 && p[left - 1] != 0 && p[left] != 0) ++left;
    length = characterLength(p, left);
    Unit unit;
    if (length == 1) {
        unit.value = nameStyle() == NameStyle::utf8 && p[0] >= 0x80 ? kStrayByte + p[0] : p[0];
        return unit;
    }
    unit.multiByte = true;
    if (nameStyle() == NameStyle::dos) {
        unit.value = static_cast<unsigned>(p[0]) << 8 | p[1];
        return unit;
    }
    static const unsigned kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    unit.value = p[0] & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) unit.value = unit.value << 6 | (p[i] & 0x3F);
    return unit;
}

// Reads a pattern unit and steps over it. A Shift-JIS lead byte right before the end
// makes the pattern malformed (false). At the end the unit is 0 and nothing is
// stepped.
bool takePatternUnit(const unsigned char*& p, Unit& unit) {
    unit = Unit{};
    if (*p == 0) return true;
    if (isLeadByte(*p) && p[1] == 0) return false;
    std::size_t length = 0;
    unit = unitAt(p, length);
    p += length;
    return true;
}

// Reads a name unit and steps over it. A Shift-JIS lead byte right before the end
// ends the name: it is given as 0, like the end itself.
Unit takeNameUnit(const unsigned char*& n) {
    if (*n == 0 || (isLeadByte(*n) && n[1] == 0)) return Unit{};
    std::size_t length = 0;
    Unit unit = unitAt(n, length);
    n += length;
    return unit;
}

bool isSingle(const Unit& unit, char c) { return !unit.multiByte && unit.value == static_cast<unsigned char>(c); }

// The name with its ASCII letters in upper case, for matching (the UTF-8 style keeps
// the names as they are on disk; the DOS style has them in upper case already).
std::string matchForm(const std::string& name) { return nameStyle() == NameStyle::dos ? name : dosUpperCase(name); }

// Reads a class after its '[' (p is just after it) against the name unit u. On a
// match p is left after the closing ']'. The end of the pattern inside the class
// (or while skipping to its ']') makes the pattern malformed.
MatchResult matchClass(const unsigned char*& p, unsigned u) {
    Unit unit;
    if (!takePatternUnit(p, unit) || unit.value == 0) return MatchResult::Malformed;
    bool negated = isSingle(unit, '^');
    if (negated && (!takePatternUnit(p, unit) || unit.value == 0)) return MatchResult::Malformed;

    // The first unit is always a member, whatever it is (']' and '-' included).
    bool matched = unit.value == u;
    unsigned previous = unit.value;
    while (!matched) {
        if (!takePatternUnit(p, unit) || unit.value == 0) return MatchResult::Malformed;
        if (isSingle(unit, ']')) return negated ? MatchResult::Match : MatchResult::NoMatch;
        if (isSingle(unit, '-')) {
            Unit upper;
            if (!takePatternUnit(p, upper) || upper.value == 0) return MatchResult::Malformed;
            if (isSingle(upper, ']')) return negated ? MatchResult::Match : MatchResult::NoMatch;
            matched = previous <= u && u <= upper.value;
            previous = upper.value;
        } else {
            matched = unit.value == u;
            previous = unit.value;
        }
    }
    if (negated) return MatchResult::NoMatch;
    // Skip the rest of the class unit by unit: a trail byte equal to ']' does not
    // close it.
    do {
        if (!takePatternUnit(p, unit) || unit.value == 0) return MatchResult::Malformed;
    } while (!isSingle(unit, ']'));
    return MatchResult::Match;
}

// Matches one pattern unit other than '*' against the name and steps over both.
// Continue when both go on; Match when pattern and name ended together.
enum class Step { Continue, Match, NoMatch, Malformed };

Step matchUnit(const unsigned char*& p, const unsigned char*& n) {
    Unit unit;
    if (!takePatternUnit(p, unit)) return Step::Malformed;
    if (isSingle(unit, '?')) return takeNameUnit(n).value == 0 ? Step::NoMatch : Step::Continue;
    if (isSingle(unit, '[')) {
        Unit u = takeNameUnit(n);
        if (u.value == 0) return Step::NoMatch;
        MatchResult member = matchClass(p, u.value);
        if (member == MatchResult::Malformed) return Step::Malformed;
        return member == MatchResult::Match ? Step::Continue : Step::NoMatch;
    }
    // A literal unit, or the end of the pattern, which matches only the end of the name.
    Unit u = takeNameUnit(n);
    if (u.value != unit.value) return Step::NoMatch;
    return unit.value == 0 ? Step::Match : Step::Continue;
}

// The directory prefix of the pattern (up to its last '\\', '/' or ':') as the
// results show it, and its file-name part as typed. The DOS style shows the prefix
// as DOS does, in upper case with '\\' for '/' (also in the caller's pattern); the
// UTF-8 style keeps it as given. False for a lead byte at the end.
bool splitPattern(std::string& pattern, std::string& prefix, std::string& namePart) {
    const bool dos = nameStyle() == NameStyle::dos;
    std::string converted;
    std::size_t prefixLength = 0;
    std::size_t i = 0;
    for (; i < pattern.size() && pattern[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (isLeadByte(c)) {
            if (i + 1 >= pattern.size() || pattern[i + 1] == '\0') return false;
            converted += pattern[i];
            converted += pattern[++i];
            continue;
        }
        if (dos && c == '/') {
            c = '\\';
            pattern[i] = '\\';
        } else if (dos) {
            c = upperAscii(c);
        }
        converted += static_cast<char>(c);
        if (c == '\\' || c == '/' || c == ':') prefixLength = converted.size();
    }
    // The conversion keeps every byte in its place, so the name part begins at the
    // same place in the pattern as typed.
    prefix = converted.substr(0, prefixLength);
    namePart = pattern.substr(prefixLength, i - prefixLength);
    return true;
}

DosNameTest testOf(const NamePattern& pattern) {
    return [&pattern](const std::string& shown) { return nameMatches(pattern, shown); };
}

// The search's result: a match, or why there is none.
int resultOf(std::string& result, int status) {
    if (status == 0) {
        result = scan.prefix + scan.search.foundName;
        scan.hostPath = dosFoundHostPath(scan.search);
        scan.foundAny = true;
        return kExpandMatch;
    }
    if (status == kDosNoMoreFiles || status == kDosFileNotFound) return scan.foundAny ? kExpandNoMore : kExpandNone;
    return status;
}

}  // namespace

bool readNamePattern(const std::string& namePart, NamePattern& pattern) {
    pattern = NamePattern{};
    pattern.typed = namePart;
    std::string converted;
    for (std::size_t i = 0; i < namePart.size() && namePart[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(namePart[i]);
        pattern.trailingDot = false;
        if (isLeadByte(c)) {
            if (i + 1 >= namePart.size() || namePart[i + 1] == '\0') return false;
            converted += namePart[i];
            converted += namePart[++i];
            continue;
        }
        if (c == '*' || c == '?' || c == '[') pattern.hasWildcards = true;
        pattern.trailingDot = c == '.';
        converted += static_cast<char>(c);
    }
    pattern.matched = dosUpperCase(converted);
    return true;
}

bool nameMatches(const NamePattern& pattern, const std::string& shownName) {
    // A pattern ending in '.' stands for names without extension: "ABC." is "ABC".
    bool addDot = pattern.trailingDot && shownName.find('.') == std::string::npos;
    std::string name = matchForm(addDot ? shownName + "." : shownName);
    return wildcardMatch(pattern.matched.c_str(), name.c_str()) == MatchResult::Match;
}

std::vector<FolderMatch> matchesInFolder(const std::string& hostDirectory, const NamePattern& pattern) {
    std::vector<FolderMatch> found;
    DosSearch search;
    int status = dosFindFirstIn(hostDirectory, pattern.hasWildcards ? "*.*" : pattern.typed, 0, search, testOf(pattern));
    for (; status == 0; status = dosFindNext(search)) {
        found.push_back(FolderMatch{search.foundName, dosFoundHostPath(search)});
        if (!pattern.hasWildcards) break;
    }
    return found;
}

std::string shownPath(const std::string& path) {
    if (nameStyle() != NameStyle::dos) return path;
    std::string shown;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (isLeadByte(c) && i + 1 < path.size()) {
            shown += path[i];
            shown += path[++i];
        } else {
            shown += static_cast<char>(c == '/' ? '\\' : upperAscii(c));
        }
    }
    return shown;
}

// The search record lives in the scan and is handed to every search call, so no
// other search can disturb it between the calls of one expansion.
int expandFirst(std::string& result, std::string& pattern, uint16_t attributes) {
    // Everything of the scan belongs to this expansion alone; a trailing dot of an
    // earlier pattern must not change how this one matches.
    scan.name = NamePattern{};
    scan.foundAny = false;
    std::string namePart;
    if (!splitPattern(pattern, scan.prefix, namePart) || !readNamePattern(namePart, scan.name)) {
        scan.search = DosSearch{};
        return kExpandMalformed;
    }
    // A plain name is asked for as typed, so that its exact match comes first.
    std::string query = scan.prefix + (scan.name.hasWildcards ? std::string("*.*") : scan.name.typed);
    return resultOf(result, dosFindFirst(query.c_str(), attributes, scan.search, testOf(scan.name)));
}

int expandNext(std::string& result) {
    if (!scan.name.hasWildcards) return kExpandNoMore;
    return resultOf(result, dosFindNext(scan.search));
}

const std::string& expandedHostPath() { return scan.hostPath; }

// '*' stands for zero or more units, tried shortest first. Only the last '*' seen
// needs to be tried again after a failure: the units between two stars each take
// exactly one name unit, so giving an earlier star more of the name only offers the
// later star name positions it has already tried. This bounds the work by the
// pattern's length times the name's, whatever the number of stars, and gives the
// same results as trying every star again (an unclosed class runs to the end of
// the pattern, so it always lies after the last star).
MatchResult wildcardMatch(const char* pattern, const char* name) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* afterStar = nullptr;  // the pattern after the last '*'
    const unsigned char* starName = nullptr;   // where the rest after it was last tried
    for (;;) {
        if (*p == '*') {
            afterStar = ++p;
            starName = n;
            continue;
        }
        switch (matchUnit(p, n)) {
            case Step::Continue: continue;
            case Step::Match: return MatchResult::Match;
            case Step::Malformed: return MatchResult::Malformed;
            case Step::NoMatch: break;
        }
        if (afterStar == nullptr) return MatchResult::NoMatch;
        if (takeNameUnit(starName).value == 0) return MatchResult::NoMatch;
        p = afterStar;
        n = starName;
    }
}
