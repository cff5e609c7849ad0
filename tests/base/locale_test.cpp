// Which language and charset the environment asks for, in the order POSIX gives
// the variables, and the texts in every language.
#include "base/locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/run_program.h"

namespace {

std::map<std::string, std::string> environment;

const char* lookup(const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(LocaleChoice, FromTheVariablesInTheirOrder) {
    struct Case {
        std::map<std::string, std::string> env;
        bool localised;
        Language language;
        const char* charset;
    };
    const Case cases[] = {
        {{}, false, Language::japanese, ""},
        {{{"LANG", ""}}, false, Language::japanese, ""},
        {{{"LC_ALL", "C"}}, false, Language::japanese, ""},
        {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, false, Language::japanese, ""},
        {{{"LANG", "ja_JP.SJIS"}}, false, Language::japanese, "CP932"},
        {{{"LANG", "ja_JP.CP932"}}, false, Language::japanese, "CP932"},
        {{{"LANG", "C.UTF-8"}}, true, Language::japanese, "UTF-8"},
        {{{"LANG", "ja_JP.UTF-8"}}, true, Language::japanese, "UTF-8"},
        {{{"LANG", "en_US.UTF-8"}}, true, Language::english, "UTF-8"},
        {{{"LANG", "de_DE.utf8"}}, true, Language::english, "UTF-8"},
        {{{"LANG", "en_US.ISO-8859-1"}}, true, Language::english, "ISO-8859-1"},
        {{{"LANG", "fr_FR"}}, true, Language::english, "ISO-8859-1"},
        // LC_ALL over the rest; LC_MESSAGES for the language, LC_CTYPE for the charset.
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, true, Language::english, "UTF-8"},
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LC_CTYPE", "ja_JP.UTF-8"}}, true, Language::english, "UTF-8"},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.ISO-8859-1"}}, true, Language::japanese, "ISO-8859-1"},
        // LANGUAGE as gettext reads it: first in its list, but not in the C locale.
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja:en"}}, true, Language::japanese, "UTF-8"},
        {{{"LANGUAGE", "en"}}, false, Language::japanese, ""},
    };
    for (const Case& c : cases) {
        environment = c.env;
        std::string described;
        for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
        SCOPED_TRACE(described);
        Locale locale = localeFromEnvironment(lookup);
        EXPECT_EQ(locale.localised, c.localised);
        EXPECT_EQ(locale.charset, c.charset);
        if (!c.localised) continue;
        EXPECT_EQ(locale.language, c.language);
        EXPECT_EQ(locale.utf8, std::string(c.charset) == "UTF-8");
    }
}

// The conversions of a printf format in order ("%d", "%-3s", "%06lx"...).
std::vector<std::string> conversionsOf(const char* format) {
    std::vector<std::string> found;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        const char* start = p++;
        if (*p == '%') continue;
        while (*p != '\0' && std::string("diouxXsclf").find(*p) == std::string::npos) ++p;
        found.emplace_back(start, static_cast<std::size_t>(p - start + 1));
    }
    return found;
}

// Every Japanese text in UTF-8 is the Shift-JIS text read by iconv; every English
// text is there and takes the same arguments.
TEST(Texts, EveryLanguageSaysTheSame) {
    ASSERT_GT(msg::allCount, 50);
    for (int i = 0; i < msg::allCount; ++i) {
        const Text& text = *msg::all[i];
        SCOPED_TRACE(text.utf8);
        EXPECT_EQ(fromCp932(text.sjis), text.utf8);
        EXPECT_STRNE(text.english, "");
        // The usage and the help are texts of their own in each language; the help
        // has no arguments in either.
        EXPECT_EQ(conversionsOf(text.english), conversionsOf(text.utf8));
    }
}

}  // namespace
