// Wildcard expansion of picture arguments by the program's own matcher: every
// ordinary file of the pattern's directory whose name matches the pattern's
// file-name part, with '*', '?' and '[...]' classes (ranges, '^' negation), where a
// Shift-JIS double-byte character is one unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Results of expandFirst and expandNext.
constexpr int kExpandMatch = 0;        // the result holds a matching path
constexpr int kExpandNoMore = 1;       // no further match (or a pattern without wildcards)
constexpr int kExpandNone = 2;         // the directory held no match at all
constexpr int kExpandMalformed = -1;   // a lead byte at the end of the pattern
// Any other positive value is the directory search's DOS error code.

enum class MatchResult { Match, NoMatch, Malformed };

// Starts an expansion. '/' in the pattern becomes '\', also in the caller's string.
int expandFirst(std::string& result, std::string& pattern, uint16_t attributes);
// The next match of the expansion started last.
int expandNext(std::string& result);
// Where the last match is on the host: the entry found, spelled as on disk. A plain
// name finds the entry of exactly the name typed before one that differs in the
// case of its letters.
const std::string& expandedHostPath();

MatchResult wildcardMatch(const char* pattern, const char* name);

// The file-name part of a pattern, ready for matching names of a folder.
struct NamePattern {
    std::string matched;        // letters in upper case, for the matcher
    std::string typed;          // as given: a plain name's exact match comes first
    bool hasWildcards = false;  // it holds '*', '?' or '['
    bool trailingDot = false;   // it ends in '.': names without extension match it with a '.'
};
// False for a lead byte at its end.
bool readNamePattern(const std::string& namePart, NamePattern& pattern);
// Whether a name, as the directory search shows it, matches.
bool nameMatches(const NamePattern& pattern, const std::string& shownName);

// The names a pattern matches in one folder given by its host path: each as shown
// (DOS view) and on the host, in the directory's order; a plain name at most one.
struct FolderMatch {
    std::string shown;
    std::string hostPath;
};
std::vector<FolderMatch> matchesInFolder(const std::string& hostDirectory, const NamePattern& pattern);

// A path as the DOS style shows it: ASCII letters in upper case and '\' for '/'
// (double-byte characters as they are); the UTF-8 style as it is.
std::string shownPath(const std::string& path);
