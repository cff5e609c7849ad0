// CP932 to UTF-8 through the C library's conversion written down as a table, and
// back (and UTF-8 for showing) through the C library's iconv.
#include "base/sjis_utf8.h"

#include <iconv.h>

#include "base/cp932_decode_table.h"

#include <cerrno>
#include <cstring>

namespace {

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
    std::string out(utf8Capacity(sjis.size()), '\0');
    out.resize(utf8FromSjis(sjis, out.data()));
    return out;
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

namespace {

// The lead byte's row of the pair table, or -1 for a byte that leads no pair.
int leadRow(uint8_t byte) {
    if (byte >= 0x81 && byte <= 0x9F) return byte - 0x81;
    if (byte >= 0xE0 && byte <= 0xFC) return byte - 0xE0 + (0x9F - 0x81 + 1);
    return -1;
}

// The character in UTF-8 at out (one to three bytes: every CP932 character lies in
// the first plane); the end of what was written.
char* putUtf8(char* out, uint32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

std::size_t utf8FromSjis(std::string_view sjis, char* out) {
    // As iconv takes the text: a pair where CP932 has one, else the byte alone; a
    // byte that is neither a character nor the lead of a pair (or a lead without its
    // second byte) becomes U+FFFD, and the next byte starts afresh.
    char* const start = out;
    for (std::size_t i = 0; i < sjis.size();) {
        const uint8_t byte = static_cast<uint8_t>(sjis[i]);
        const int row = leadRow(byte);
        uint16_t c = cp932::kSingle[byte];
        std::size_t taken = 1;
        if (row >= 0 && i + 1 < sjis.size()) {
            const uint8_t second = static_cast<uint8_t>(sjis[i + 1]);
            if (second >= 0x40 && second <= 0xFC) c = cp932::kDouble[row * cp932::kTrails + (second - 0x40)];
            if (c != cp932::kNone) taken = 2;
        }
        out = putUtf8(out, c != cp932::kNone ? c : 0xFFFD);
        i += taken;
    }
    *out = '\0';
    return static_cast<std::size_t>(out - start);
}
