// PLACEHOLDER: replaced by the wildcard unit.
#include "driver/wildcard.h"
int expandFirst(std::string&, std::string&, uint16_t) { return kExpandNone; }
int expandNext(std::string&) { return kExpandNoMore; }
MatchResult wildcardMatch(const char*, const char*) { return MatchResult::NoMatch; }
