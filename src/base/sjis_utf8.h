// Shift-JIS (CP932) text as UTF-8, for what leaves the program in a form of today:
// the comments and authors that a library caller or a PNG file gets.
#pragma once

#include <string>
#include <string_view>

// The text in UTF-8. A byte or pair that CP932 does not define becomes U+FFFD, so a
// damaged comment still comes out as valid UTF-8.
std::string utf8FromSjis(std::string_view sjis);
