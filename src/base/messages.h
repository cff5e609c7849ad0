// The program's texts. Each is written once in Japanese, the program's own
// language, and once in English: the Japanese as Shift-JIS bytes for the C and
// POSIX locales (exactly as the DOS program printed them) and as the same
// characters in UTF-8, the English for every other language. All forms of a text
// take the same printf arguments in the same order. The texts are in the tables
// messages_japanese.h (the list of every text, each with its gloss) and
// messages_english.h, and those that read the same in every language in
// messages_common.h; a text's name here is its entry's name there.
#pragma once

// Where a text goes in the localised modes: the report on standard output, a
// problem (an error or a warning) on standard error after "tovix: ", a hint on
// standard error as it stands (the "Try --help" line after a problem).
enum class TextKind { report, problem, hint };

struct Text {
    const char* sjis;         // Japanese in Shift-JIS: what the C and POSIX locales print
    const char* utf8;         // the same Japanese in UTF-8
    const char* english;      // in English
    TextKind kind;
    bool namesPicture;        // localised, it follows the name of the picture it is about
    constexpr operator const char*() const { return sjis; }
};

namespace msg {

// Every text by the name of its entry: msg::name for tovix, msg::encode::name for
// tovix-encode.
#define TOVIX_TEXT(name, ...) extern const Text name;
#define TOVIX_ENCODE_TEXT(name, ...) \
    namespace encode {               \
    extern const Text name;          \
    }
#include "base/messages_japanese.h"
#include "base/messages_common.h"
#undef TOVIX_TEXT
#undef TOVIX_ENCODE_TEXT

// Every text, for the tests that go through them all.
extern const Text* const all[];
extern const int allCount;

}  // namespace msg
