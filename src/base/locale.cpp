// Reading a locale's name: language_TERRITORY.charset@modifier.
#include "base/locale.h"

#include <cstdlib>

namespace {

bool isSet(const char* value) { return value != nullptr && value[0] != '\0'; }

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isPlain(const std::string& name) { return name.empty() || name == "C" || name == "POSIX"; }

// The charset part, between '.' and '@'; empty when there is none.
std::string charsetOf(const std::string& name) {
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) return "";
    std::size_t at = name.find('@', dot);
    return name.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
}

bool isUtf8(const std::string& charset) {
    std::string c = lower(charset);
    return c == "utf-8" || c == "utf8";
}

bool isShiftJis(const std::string& charset) {
    std::string c = lower(charset);
    return c == "sjis" || c == "shift_jis" || c == "shift-jis" || c == "cp932" || c == "windows-31j" || c == "pck";
}

// The charset a locale without one in its name has: the C library's default for it.
// ja_JP alone is EUC-JP on glibc; other languages are ISO-8859-1.
std::string defaultCharset(const std::string& name) {
    return lower(name).rfind("ja", 0) == 0 ? "EUC-JP" : "ISO-8859-1";
}

}  // namespace

Locale localeFromEnvironment(const char* (*lookup)(const char*)) {
    auto value = [&](const char* name) -> std::string {
        const char* v = lookup(name);
        return isSet(v) ? v : "";
    };
    std::string all = value("LC_ALL");
    std::string lang = value("LANG");
    std::string messages = !all.empty() ? all : !value("LC_MESSAGES").empty() ? value("LC_MESSAGES") : lang;
    std::string ctype = !all.empty() ? all : !value("LC_CTYPE").empty() ? value("LC_CTYPE") : lang;

    Locale locale;
    std::string charset = charsetOf(ctype);
    if (isPlain(ctype) && isPlain(messages)) return locale;
    if (isShiftJis(charset)) {
        locale.charset = "CP932";
        return locale;
    }
    // A plain C charset with a language that is not: the language speaks in ASCII.
    if (isPlain(ctype)) charset = "ANSI_X3.4-1968";
    else if (charset.empty()) charset = defaultCharset(ctype);

    locale.localised = true;
    locale.utf8 = isUtf8(charset);
    locale.charset = locale.utf8 ? "UTF-8" : charset;
    // The language: LANGUAGE's first entry where the locale is not C (gettext
    // ignores it there), else that of the messages locale. C.UTF-8 speaks Japanese,
    // the program's own language.
    std::string language = messages;
    std::string priority = value("LANGUAGE");
    if (!priority.empty() && !isPlain(messages)) language = priority.substr(0, priority.find(':'));
    std::string code = lower(language.substr(0, language.find_first_of("_.@")));
    locale.language = code == "ja" || code == "c" || code == "posix" || code.empty() ? Language::japanese : Language::english;
    return locale;
}

Locale localeFromEnvironment() {
    return localeFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}
