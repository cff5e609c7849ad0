// UTF-8 texts into Shift-JIS for the PIC file, and the character refused when there
// is none (base/sjis_utf8.h), with the way back for what was written.
#include <gtest/gtest.h>

#include "base/sjis_utf8.h"

namespace {

TEST(SjisFromUtf8, ConvertsWhatCp932Holds) {
    std::string sjis, refused;
    ASSERT_TRUE(sjisFromUtf8("abc \xE8\xB6\x85\xE9\x9B\xBB\xE5\x8B\x95\xE3\x81\xAE\xEF\xBD\xB6\xEF\xBE\x80", sjis, refused));
    EXPECT_EQ(sjis, "abc \x92\xB4\x93\x64\x93\xAE\x82\xCC\xB6\xC0");  // 超電動の ｶﾀ
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(utf8FromSjis(sjis), "abc \xE8\xB6\x85\xE9\x9B\xBB\xE5\x8B\x95\xE3\x81\xAE\xEF\xBD\xB6\xEF\xBE\x80");
    ASSERT_TRUE(sjisFromUtf8("", sjis, refused));
    EXPECT_TRUE(sjis.empty());
}

TEST(SjisFromUtf8, NamesTheFirstCharacterItCannotHold) {
    std::string sjis, refused;
    EXPECT_FALSE(sjisFromUtf8("ok \xF0\x9F\x98\x80 and \xC3\xA9", sjis, refused));  // an emoji, then é
    EXPECT_EQ(refused, "\xF0\x9F\x98\x80");
    EXPECT_FALSE(sjisFromUtf8("caf\xC3\xA9", sjis, refused));
    EXPECT_EQ(refused, "\xC3\xA9");
    EXPECT_FALSE(sjisFromUtf8("bad \xFF byte", sjis, refused));
    EXPECT_EQ(refused, "\xFF");
}

}  // namespace
