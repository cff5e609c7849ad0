// The names of files: the extension set or added, in the case the name wants, and
// the name part of a path, with the lead-byte rule for double-byte names.
#include "base/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_path.h"

namespace {

#define HYO "\x95\x5C"  // 表, whose second byte is '\'

struct NameCase {
    const char* path;
    const char* expected;
};

TEST(OutputNames, ReplaceExtension) {
    const NameCase cases[] = {
        {"..\\PIC\\A.PIC", "..\\PIC\\A.TIF"},
        {"..\\DIR.X\\FILE", "..\\DIR.X\\FILE.TIF"},  // the directory's dot is no extension
        {"A.B.PIC", "A.B.TIF"},
        {"A.", "A.TIF"},
        {"A", "A.TIF"},
        {".\\A", ".\\A.TIF"},
        {"dir.x/a", "dir.x/a.TIF"},
        {"A:B.PIC", "A:B.TIF"},
        {"A." HYO, "A.TIF"},                         // the trail byte 0x5C separates nothing
        {"D.X\\" HYO, "D.X\\" HYO ".TIF"},
    };
    for (const NameCase& c : cases) {
        std::string path = c.path;
        replaceExtension(path, "TIF");
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

TEST(OutputNames, AddDefaultExtension) {
    const NameCase cases[] = {
        {"A", "A.PIC"},
        {"A.", "A."},                       // an empty extension is an extension
        {"A.Q0", "A.Q0"},
        {"..\\A", "..\\A.PIC"},
        {"..", "...PIC"},                   // ".." itself has no extension dot
        {"SUB.D\\A", "SUB.D\\A.PIC"},
        {"A." HYO, "A." HYO},
    };
    for (const NameCase& c : cases) {
        std::string path = c.path;
        addDefaultExtension(path, "PIC");
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

TEST(OutputNames, FileNamePart) {
    const NameCase cases[] = {
        {"A.PIC", "A.PIC"},
        {"SUB\\A.PIC", "A.PIC"},
        {"a/b\\c.pic", "c.pic"},
        {"A:X.PIC", "X.PIC"},
        {"\\", ""},
        {"SUB\\" HYO ".PIC", HYO ".PIC"},   // not cut after the trail byte 0x5C
        {HYO "\\X", "X"},
        {"A\x95", "A\x95"},                 // a lead byte at the end is a byte of its own
    };
    for (const NameCase& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(path.substr(fileNamePart(path)), c.expected) << c.path;
    }
}

}  // namespace
