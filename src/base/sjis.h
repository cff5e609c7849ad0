// Compile-time conversion of the program's texts from UTF-8 (as they stand in the
// source) to the Shift-JIS (CP932) bytes the program prints. A character that the
// table lacks stops the build: run tools/make_sjis_table.py to add it.
#pragma once

#include <cstddef>

#include "base/sjis_table.h"

template <std::size_t N>
struct SjisText {
    char bytes[N]{};
};

namespace sjis_detail {

constexpr int lookup(char32_t c) {
    std::size_t lo = 0;
    std::size_t hi = sizeof(sjis_table::kEntries) / sizeof(sjis_table::kEntries[0]);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (sjis_table::kEntries[mid].unicode == c) return sjis_table::kEntries[mid].code;
        if (sjis_table::kEntries[mid].unicode < c) lo = mid + 1;
        else hi = mid;
    }
    throw "character missing from sjis_table.h: run tools/make_sjis_table.py";
}

}  // namespace sjis_detail

// Every UTF-8 sequence is at least as long as its CP932 code, so the result fits in
// the same number of bytes; the rest stays zero.
template <std::size_t N>
consteval SjisText<N> toSjis(const char8_t (&utf8)[N]) {
    SjisText<N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        char32_t c = utf8[i];
        int extra = 0;
        if (c >= 0xF0) { c &= 0x07; extra = 3; }
        else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
        else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
        ++i;
        for (int k = 0; k < extra; ++k) c = (c << 6) | (utf8[i++] & 0x3F);
        if (c < 0x80) {
            out.bytes[o++] = static_cast<char>(c);
            continue;
        }
        int code = sjis_detail::lookup(c);
        if (code > 0xFF) out.bytes[o++] = static_cast<char>(code >> 8);
        out.bytes[o++] = static_cast<char>(code & 0xFF);
    }
    return out;
}
