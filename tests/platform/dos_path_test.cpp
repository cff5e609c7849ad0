// DOS-style paths mapped onto the host file system: case-insensitive lookup of
// existing components, new components as given, drive prefixes and the root.
#include "platform/dos_path.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

#define HYO "\x95\x5C"  // 表, whose second byte is '\'

struct PathCase {
    const char* dosPath;   // below the temporary directory, DOS style
    const char* hostPath;  // what it must become below that directory
};

TEST(HostPath, FindsExistingComponentsWhateverTheirCase) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("Pics").c_str(), 0755), 0);
    dir.write("Pics/Photo.pic", "");
    dir.write("both.txt", "");
    dir.write("BOTH.txt", "");
    dir.write(HYO ".pic", "");
    const PathCase cases[] = {
        {"PICS\\PHOTO.PIC", "Pics/Photo.pic"},
        {"pics/photo.PIC", "Pics/Photo.pic"},
        {"PICS\\\\PHOTO.PIC", "Pics/Photo.pic"},   // an empty component is no component
        {"both.txt", "both.txt"},                  // an exact match is preferred
        {"BOTH.txt", "BOTH.txt"},
        {"PICS\\NEW.TIF", "Pics/NEW.TIF"},          // a new file keeps the name as given
        {"NEWDIR\\X.TIF", "NEWDIR/X.TIF"},
        {HYO ".PIC", HYO ".pic"},                  // the trail byte 0x5C separates nothing
        {"PICS\\..\\PICS\\PHOTO.PIC", "Pics/../Pics/Photo.pic"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(hostPath(dir.path() + "\\" + c.dosPath), dir.path() + "/" + c.hostPath) << c.dosPath;
        // Every drive letter stands for the host file system.
        EXPECT_EQ(hostPath("c:" + dir.path() + "\\" + c.dosPath), dir.path() + "/" + c.hostPath) << c.dosPath;
    }
}

TEST(HostPath, RootAndRelativePaths) {
    const PathCase cases[] = {
        {"\\", "/"},
        {"/", "/"},
        {"A:\\", "/"},
        {"A:", "."},
        {"", "."},
        {"A:NO_SUCH_FILE.PIC", "NO_SUCH_FILE.PIC"},
        {".\\NO_SUCH_FILE.PIC", "./NO_SUCH_FILE.PIC"},
        {"..", ".."},
    };
    for (const PathCase& c : cases) EXPECT_EQ(hostPath(c.dosPath), c.hostPath) << c.dosPath;
}

TEST(DosNames, CaseOfAsciiLettersOnly) {
    // The second byte of カ is 'J' and that of ツ is 'c': neither is a letter to fold.
    EXPECT_EQ(dosUpperCase("abc.pic\x83\x4a\x83" "c"), "ABC.PIC\x83\x4a\x83" "c");
    EXPECT_TRUE(dosNamesEqual("Abc.Pic", "aBC.pIC"));
    EXPECT_FALSE(dosNamesEqual("\x83" "c", "\x83" "C"));
    EXPECT_FALSE(dosNamesEqual("A.PIC", "A.PI"));
}

// The host's own paths: exactly as given, whatever exists beside them.
TEST(HostPath, TheHostStyleTakesPathsAsTheyAre) {
    TempDir dir;
    dir.write("SPRITE.PIC", "");
    setNameStyle(NameStyle::host);
    EXPECT_EQ(hostPath(dir.path() + "/sprite.pic"), dir.path() + "/sprite.pic");
    EXPECT_EQ(hostPath("a\\b.pic"), "a\\b.pic");
    EXPECT_EQ(hostPath("c:x.pic"), "c:x.pic");
    EXPECT_EQ(dosNamePart("dir/a\\b:c.pic"), 4u);
    EXPECT_FALSE(dosNamesEqual("sprite.pic", "SPRITE.PIC"));
    EXPECT_TRUE(dosNamesEqual("sprite.pic", "sprite.pic"));
    setNameStyle(NameStyle::dos);
    EXPECT_EQ(hostPath(dir.path() + "/sprite.pic"), dir.path() + "/SPRITE.PIC");
}

}  // namespace
