// Wildcard expansion of picture arguments by the program's own matcher: every
// ordinary file of the pattern's directory whose name matches the pattern's
// file-name part, with '*', '?' and '[...]' classes (ranges, '^' negation), where a
// Shift-JIS double-byte character is one unit.
#pragma once

#include <cstdint>
#include <string>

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

MatchResult wildcardMatch(const char* pattern, const char* name);
