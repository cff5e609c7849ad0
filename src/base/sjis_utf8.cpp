// CP932 to UTF-8 and back through the C library's iconv.
#include "base/sjis_utf8.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

class Converter {
public:
    Converter(const char* to = "UTF-8", const char* from = "CP932") : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The whole text through the converter. Where it stops at bytes it cannot take,
// `replacement` stands for them, `skipped(rest)` says how many of the bytes left
// go with it, and the conversion goes on after them.
template <typename Skipped>
std::string convertReplacing(const Converter& converter, std::string_view text, const char* replacement,
                             Skipped skipped) {
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char chunk[256];
    while (inLeft > 0) {
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        std::size_t done = ::iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        out += replacement;
        std::size_t n = skipped(std::string_view(in, inLeft));
        in += n;
        inLeft -= n;
        ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string utf8FromSjis(std::string_view sjis) {
    // ASCII is the same in both, and most comments are ASCII alone: they need no
    // converter, whose first opening loads the C library's conversion module (in the
    // statically linked program, the shared C library with it: a millisecond and a
    // megabyte for every picture converted).
    bool ascii = true;
    for (char c : sjis) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(sjis);
    std::string out;
    Converter converter;
    if (!converter.ok()) {
        // Without the conversion at hand: ASCII as it is, the rest replaced.
        for (char c : sjis) out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : kReplacement;
        return out;
    }
    // An undefined byte or a pair cut short at the end: one byte is replaced.
    return convertReplacing(converter, sjis, kReplacement, [](std::string_view) { return std::size_t{1}; });
}

namespace {

// The bytes of the UTF-8 character that starts at `at` (1 for a byte that starts none).
std::size_t utf8CharacterBytes(std::string_view text, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t n = c < 0xC0 || c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return at + n <= text.size() ? n : 1;
}

}  // namespace

bool sjisFromUtf8(std::string_view utf8, std::string& sjis, std::string& refused) {
    sjis.clear();
    refused.clear();
    Converter converter("CP932", "UTF-8");
    if (!converter.ok()) {
        // Without the conversion at hand only ASCII can be written.
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
                refused = std::string(utf8.substr(i, utf8CharacterBytes(utf8, i)));
                return false;
            }
            sjis += utf8[i];
        }
        return true;
    }
    // One character at a time, so that the one refused is known exactly.
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = utf8CharacterBytes(utf8, i);
        char* in = const_cast<char*>(utf8.data() + i);
        std::size_t inLeft = n;
        char chunk[16];
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        if (::iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            refused = std::string(utf8.substr(i, n));
            return false;
        }
        sjis.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        i += n;
    }
    return true;
}

std::string shownInCharset(std::string_view utf8, const char* charset) {
    std::string out;
    Converter converter(charset, "UTF-8");
    if (!converter.ok()) {
        for (char c : utf8) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return out;
    }
    // A character the charset lacks, or a byte that is no UTF-8: one "?" for the
    // whole character (its lead byte and the continuation bytes after it).
    return convertReplacing(converter, utf8, "?", [](std::string_view rest) {
        std::size_t n = 1;
        while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
        return n;
    });
}

std::size_t utf8FromSjis(std::string_view sjis, char* out) {
    std::string text = utf8FromSjis(sjis);
    std::size_t length = text.size() < utf8Capacity(sjis.size()) ? text.size() : utf8Capacity(sjis.size()) - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}
