// The language and charset the program speaks, decided from the environment as
// POSIX orders it: LC_ALL, then LC_MESSAGES for the language and LC_CTYPE for the
// charset, then LANG; LANGUAGE, as GNU gettext reads it, for the language of a
// locale that is not C or POSIX. The locale need not be installed on the machine.
//
// Unset, empty, C or POSIX, or a Shift-JIS (CP932) locale: the program as it was
// made, Japanese in Shift-JIS on standard output, names read as Shift-JIS. Every
// other locale is "localised": UTF-8 or another charset, Japanese for ja locales
// and for C.UTF-8, English for every other language.
#pragma once

#include <string>

enum class Language { japanese, english };

struct Locale {
    bool localised = false;     // false: the program's own Shift-JIS ways
    Language language = Language::japanese;
    bool utf8 = false;          // the charset is UTF-8
    std::string charset;        // the charset's name as iconv knows it ("UTF-8", "ISO-8859-1", ...);
                                // not localised: "CP932" for a Shift-JIS locale, else empty
};

// The environment is read through lookup (getenv in the program, a table in tests).
Locale localeFromEnvironment(const char* (*lookup)(const char* name));
Locale localeFromEnvironment();
