// The wildcard matcher on its own, and the expansion of patterns over real
// directories.
#include "cli/wildcard.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos_search.h"
#include "support/temp_dir.h"

void PrintTo(MatchResult result, std::ostream* out) {
    *out << (result == MatchResult::Match ? "Match" : result == MatchResult::NoMatch ? "NoMatch" : "Malformed");
}

namespace {

// Shift-JIS characters used below, written as bytes. The second byte of HYO is
// 0x5C ('\') and that of ZO is 0x5D (']'), the bytes a byte-wise reading would
// take for syntax.
#define HYO "\x95\x5C"  // 表
#define ZO "\x83\x5D"   // ゾ
#define KA "\x83\x4A"   // カ
#define KI "\x83\x4C"   // キ
#define KO "\x83\x52"   // コ

struct MatchCase {
    const char* pattern;
    const char* name;
    MatchResult expected;
};

constexpr MatchResult M = MatchResult::Match;
constexpr MatchResult N = MatchResult::NoMatch;
constexpr MatchResult X = MatchResult::Malformed;

TEST(WildcardMatch, FollowsThePatternSyntax) {
    const MatchCase cases[] = {
        // Literal bytes: both must end together; letters are compared exactly.
        {"ABC.PIC", "ABC.PIC", M},
        {"ABC", "ABCD", N},
        {"ABCD", "ABC", N},
        {"abc", "ABC", N},
        {"", "", M},
        // '?' takes one unit, and there must be one.
        {"A?C", "ABC", M},
        {"A?C", "AC", N},
        // '*' takes as few units as it can, zero included, then more.
        {"*", "", M},
        {"A*", "A", M},
        {"*.PIC", "ABC.PIC", M},
        {"*.PIC", "ABC.PI", N},
        {"*AB", "AAAB", M},
        {"A*B*C", "AXBYBC", M},
        {"A*B*C", "AXBYB", N},
        {"**.?", "X.Y", M},
        // Many stars against a long name that fails at its end: no runaway search.
        {"*A*A*A*A*A*A*A*A*A*A*A*A*A*B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", N},
        // Classes, ranges and negation.
        {"[AB]*.PIC", "A.PIC", M},
        {"[AB]*.PIC", "B1.PIC", M},
        {"[AB]*.PIC", "C.PIC", N},
        {"[^A]*.PIC", "B1.PIC", M},
        {"[^A]*.PIC", "A.PIC", N},
        {"[A-C]?.PIC", "C1.PIC", M},
        {"[A-C]?.PIC", "D1.PIC", N},
        {"[A-CX-Z]", "Y", M},
        {"[A-C-E]", "D", M},           // a range's upper bound starts the next range
        {"[A-]", "A", M},
        {"[A-]", "-", N},              // '-' before ']' adds nothing
        {"[AB]", "", N},               // the name ends before the class is read
        // ']' and '-' first in a class are members.
        {"[]X]*", "]A", M},
        {"[]X]*", "X", M},
        {"[]X]*", "Y", N},
        {"[-A]*", "-1", M},
        {"[-A]*", "A1", M},
        {"[-A]*", "B", N},
        {"[^]]", "]", N},
        {"[^]]", "A", M},
        // A class left open, wherever the matching reaches it.
        {"[AB", "A", X},
        {"[AB", "C", X},
        {"[", "A", X},
        {"[^", "A", X},
        {"*[AB", "XYZ", X},
        {"A[", "B", N},                // never reached: the first unit already fails
        // Double-byte characters are single units.
        {HYO ".PIC", HYO ".PIC", M},
        {HYO, "\x95" "A", N},          // same first byte, another character
        {"?", HYO, M},
        {"??", HYO, N},
        {"A?B", "A" HYO "B", M},
        {"*" HYO, "XY" HYO, M},
        {"[" KA "-" KO "]", KI, M},
        {"[" KA "-" KO "]", "B", N},
        {"[!-~]", HYO, N},             // double-byte units sort above every byte
        {"[A" ZO "]X", "AX", M},       // a trail byte ']' does not close the class
        {"[" ZO "]X", ZO "X", M},
        // A lead byte at the end: malformed in a pattern, the end in a name.
        {"A\x95", "A", X},
        {"A", "A\x95", M},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.expected) << "pattern '" << c.pattern << "' name '" << c.name << "'";
    }
}

// Expansion in a fresh directory that is the current one while the test runs.
class WildcardExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldDir.c_str()), 0); }

    // Every match of the pattern, in order; `last` gets the code that ended it.
    static std::vector<std::string> expandAll(std::string pattern, int& last) {
        std::vector<std::string> found;
        std::string result;
        for (last = expandFirst(result, pattern, 0); last == kExpandMatch; last = expandNext(result)) {
            found.push_back(result);
            if (found.size() > 100) break;
        }
        return found;
    }

    // The names the host lists in `directory`, in its order, that are among `wanted`,
    // upper-cased as DOS shows them, behind `prefix`.
    static std::vector<std::string> inListingOrder(const std::string& directory, const std::vector<std::string>& wanted,
                                                   const std::string& prefix = "") {
        std::vector<std::string> names;
        DIR* d = opendir(directory.c_str());
        if (d == nullptr) return names;
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
            names.push_back(prefix + name);
        }
        closedir(d);
        return names;
    }

    TempDir dir;
    std::string oldDir;
};

TEST_F(WildcardExpansion, GivesMatchingFilesInDirectoryOrder) {
    for (const char* name : {"abc.pic", "ab.PIC", "b.pic", "a1.tif", "acd.pic", "ax.pic.old"}) dir.write(name, "");
    ASSERT_EQ(mkdir(dir.file("adir.pic").c_str(), 0755), 0);  // a directory is no match
    dir.write(".a.pic", "");                                  // nor is a hidden name
    int last = 0;
    std::vector<std::string> found = expandAll("a*.pic", last);
    EXPECT_EQ(found, inListingOrder(dir.path(), {"abc.pic", "ab.PIC", "acd.pic"}));
    EXPECT_EQ(last, kExpandNoMore);
}

TEST_F(WildcardExpansion, PrefixIsUpperCaseWithBackslashes) {
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("sub/x1.pic", "");
    dir.write("sub/y1.pic", "");
    std::string pattern = "sub/x*.pic";
    std::string result;
    EXPECT_EQ(expandFirst(result, pattern, 0), kExpandMatch);
    EXPECT_EQ(result, "SUB\\X1.PIC");
    EXPECT_EQ(pattern, "sub\\x*.pic");  // the caller's pattern gets the '\' too
    EXPECT_EQ(expandNext(result), kExpandNoMore);
}

TEST_F(WildcardExpansion, TrailingDotMeansNoExtensionOnEveryEntry) {
    for (const char* name : {"readme", "c.pic", "makefile", "notes.", "todo"}) dir.write(name, "");
    int last = 0;
    std::vector<std::string> found = expandAll("*.", last);
    // "notes." already ends in '.' and matches as it is.
    EXPECT_EQ(found, inListingOrder(dir.path(), {"readme", "makefile", "notes.", "todo"}));
    EXPECT_EQ(last, kExpandNoMore);

    // The next expansion starts without the dot: "T*O" matches "TODO" as it is.
    EXPECT_EQ(expandAll("t*o", last), std::vector<std::string>{"TODO"});
}

TEST_F(WildcardExpansion, DoubleByteNameIsOneUnit) {
    dir.write(HYO ".pic", "");
    dir.write("ab.pic", "");
    int last = 0;
    EXPECT_EQ(expandAll("?.pic", last), std::vector<std::string>{HYO ".PIC"});
    EXPECT_EQ(expandAll(HYO "*", last), std::vector<std::string>{HYO ".PIC"});
}

TEST_F(WildcardExpansion, PlainNameMatchesOnceEvenWhenTwoFilesShareIt) {
    dir.write("a.pic", "");
    dir.write("A.PIC", "");  // the same name on a DOS drive
    int last = 0;
    EXPECT_EQ(expandAll("a.pic", last), std::vector<std::string>{"A.PIC"});
    EXPECT_EQ(last, kExpandNoMore);
    EXPECT_EQ(expandAll("a.pi?", last), (std::vector<std::string>{"A.PIC", "A.PIC"}));
}

// The name as typed finds the file of exactly that spelling before one that differs
// only in the case of its letters; both show as DOS shows them.
TEST_F(WildcardExpansion, PlainNameTakesItsExactSpellingFirst) {
    dir.write("x.pic", "");
    dir.write("X.PIC", "");
    for (const char* typed : {"x.pic", "X.PIC"}) {
        std::string pattern = typed;
        std::string result;
        ASSERT_EQ(expandFirst(result, pattern, 0), kExpandMatch) << typed;
        EXPECT_EQ(result, "X.PIC");
        EXPECT_EQ(expandedHostPath(), typed);
    }
    // A pattern takes both, each where it is.
    std::string pattern = "x.pi?";
    std::string result;
    std::vector<std::string> hosts;
    for (int code = expandFirst(result, pattern, 0); code == kExpandMatch; code = expandNext(result))
        hosts.push_back(expandedHostPath());
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ(hosts, (std::vector<std::string>{"X.PIC", "x.pic"}));
}

struct EndCase {
    const char* pattern;
    std::vector<std::string> found;
    int last;
};

TEST_F(WildcardExpansion, EndsWithTheRightCode) {
    dir.write("a.pic", "");
    dir.write("b.pic", "");
    const EndCase cases[] = {
        {"a.pic", {"A.PIC"}, kExpandNoMore},     // a plain name: once, then 1
        {"c.pic", {}, kExpandNone},              // a missing file
        {"[ab", {}, kExpandNone},                // an unclosed class matches no entry
        {"nodir/*.pic", {}, kDosPathNotFound},   // a missing directory: the search's code
        {"a.pic/*.*", {}, kDosPathNotFound},     // a file is no directory
        {"a\x95", {}, kExpandMalformed},         // a lead byte at the end
    };
    for (const EndCase& c : cases) {
        int last = 0;
        EXPECT_EQ(expandAll(c.pattern, last), c.found) << c.pattern;
        EXPECT_EQ(last, c.last) << c.pattern;
    }
}

TEST_F(WildcardExpansion, MalformedPatternStillGetsItsBackslashes) {
    dir.write("a.pic", "");
    std::string result;
    std::string first = "*.pic";
    ASSERT_EQ(expandFirst(result, first, 0), kExpandMatch);
    std::string pattern = "sub/a\x95";
    EXPECT_EQ(expandFirst(result, pattern, 0), kExpandMalformed);
    EXPECT_EQ(pattern, "sub\\a\x95");
    EXPECT_EQ(expandNext(result), kExpandNoMore);  // nothing left of the earlier scan
}

}  // namespace
