// Shift-JIS (CP932) text as UTF-8, for what leaves the program in a form of today:
// the comments and authors that a library caller or a PNG file gets; and the way
// back, for the texts that the encoder writes into a PIC file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text in UTF-8. A byte or pair that CP932 does not define becomes U+FFFD, so a
// damaged comment still comes out as valid UTF-8.
std::string utf8FromSjis(std::string_view sjis);

// The most bytes the UTF-8 form of so many bytes of Shift-JIS takes, with its
// terminator: three a byte (a half-width katakana, or a replacement character).
constexpr std::size_t utf8Capacity(std::size_t sjisBytes) { return 3 * sjisBytes + 1; }
// The same into out, which has room for utf8Capacity(sjis.size()) bytes; zero-ended,
// and the length without the terminator.
std::size_t utf8FromSjis(std::string_view sjis, char* out);

// The text in CP932, when every character of it has a CP932 form. Otherwise false,
// with `refused` holding the first character that has none (or, for bytes that are
// no UTF-8, those bytes as they are).
bool sjisFromUtf8(std::string_view utf8, std::string& sjis, std::string& refused);

// UTF-8 text in a charset iconv knows, for showing: a character the charset lacks,
// or a byte that is no UTF-8, becomes "?"; a charset iconv does not know keeps
// ASCII alone.
std::string shownInCharset(std::string_view utf8, const char* charset);
