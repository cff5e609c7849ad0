// Every text the program prints, made from the tables: the Japanese of
// messages_japanese.h converted at compile time to the Shift-JIS bytes that the C
// locale prints, beside it in UTF-8, with the English of messages_english.h under
// the same name; and the texts of messages_common.h, alike in every form.
#include "base/messages.h"

#include "base/sjis.h"

// The program's version, which the build defines once for every unit (CMakeLists.txt).
#ifndef TOVIX_PROGRAM_VERSION
#error "TOVIX_PROGRAM_VERSION comes from the build"
#endif

namespace msg {
namespace {

constexpr TextKind R = TextKind::report;
constexpr TextKind P = TextKind::problem;
constexpr TextKind H = TextKind::hint;

// The English of each text, by its name.
namespace english {
#define TOVIX_TEXT(name, text) constexpr const char* name = text;
#define TOVIX_ENCODE_TEXT(name, text) \
    namespace encode {                \
    constexpr const char* name = text; \
    }
#include "base/messages_english.h"
#undef TOVIX_TEXT
#undef TOVIX_ENCODE_TEXT
}  // namespace english

// The two tables name the same texts in the same order, so that each entry of the
// one stands where its namesake stands in the other.
#define TOVIX_TEXT(name, ...) name,
#define TOVIX_ENCODE_TEXT(name, ...) encode_##name,
enum class InJapanese {
#include "base/messages_japanese.h"
    count
};
enum class InEnglish {
#include "base/messages_english.h"
    count
};
#undef TOVIX_TEXT
#undef TOVIX_ENCODE_TEXT
template <class Entry>
constexpr int at(Entry entry) {
    return static_cast<int>(entry);
}
#define TOVIX_TEXT(name, ...) static_assert(at(InJapanese::name) == at(InEnglish::name), #name " out of order");
#define TOVIX_ENCODE_TEXT(name, ...) \
    static_assert(at(InJapanese::encode_##name) == at(InEnglish::encode_##name), "encode " #name " out of order");
#include "base/messages_japanese.h"
#undef TOVIX_TEXT
#undef TOVIX_ENCODE_TEXT
static_assert(at(InJapanese::count) == at(InEnglish::count), "an English text without its Japanese");

constexpr bool isAscii(const char* text) {
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) > 0x7F) return false;
    return true;
}

}  // namespace

// A text of the tables: its Shift-JIS bytes, its Japanese and its English.
#define TOVIX_TEXT(name, kind, namesPicture, japanese)                                                 \
    namespace {                                                                                         \
    constexpr auto name##Sjis = toSjis(japanese);                                                       \
    }                                                                                                   \
    const Text name{name##Sjis.bytes, reinterpret_cast<const char*>(japanese), english::name, kind, \
                    namesPicture};
#define TOVIX_ENCODE_TEXT(name, kind, japanese)                                                             \
    namespace encode {                                                                                      \
    namespace {                                                                                             \
    constexpr auto name##Sjis = toSjis(japanese);                                                           \
    }                                                                                                       \
    const Text name{name##Sjis.bytes, reinterpret_cast<const char*>(japanese), english::encode::name, kind, \
                    false};                                                                                 \
    }
#include "base/messages_japanese.h"
#undef TOVIX_TEXT
#undef TOVIX_ENCODE_TEXT

// A text alike in every language.
#define TOVIX_TEXT(name, kind, namesPicture, text)                   \
    static_assert(isAscii(text), #name " is not ASCII");             \
    const Text name{text, text, text, kind, namesPicture};
#include "base/messages_common.h"
#undef TOVIX_TEXT

const Text* const all[] = {
#define TOVIX_TEXT(name, ...) &name,
#define TOVIX_ENCODE_TEXT(name, ...) &encode::name,
#include "base/messages_japanese.h"
#include "base/messages_common.h"
#undef TOVIX_TEXT
#undef TOVIX_ENCODE_TEXT
};
const int allCount = sizeof all / sizeof all[0];

}  // namespace msg
