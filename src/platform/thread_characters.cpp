// uselocale with a C.UTF-8 character type.
#include "platform/thread_characters.h"

#include <locale.h>

ThreadUtf8Characters::ThreadUtf8Characters() {
    // Made once and kept: newlocale's record outlives every scope.
    static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    utf8_ = utf8;
}

void ThreadUtf8Characters::enter() {
    if (utf8_ != nullptr && saved_ == nullptr) saved_ = ::uselocale(static_cast<locale_t>(utf8_));
}

void ThreadUtf8Characters::leave() {
    if (saved_ != nullptr) ::uselocale(static_cast<locale_t>(saved_));
    saved_ = nullptr;
}
