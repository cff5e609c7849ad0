// CP932 to UTF-8 through the C library's iconv.
#include "base/sjis_utf8.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

class Converter {
public:
    Converter() : cd_(::iconv_open("UTF-8", "CP932")) {}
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
    char* in = const_cast<char*>(sjis.data());
    std::size_t inLeft = sjis.size();
    char chunk[256];
    while (inLeft > 0) {
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        std::size_t done = ::iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (done != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // An undefined byte or a pair cut short at the end: one byte is replaced.
        out += kReplacement;
        ++in;
        --inLeft;
        ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}
