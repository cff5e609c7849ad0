// Shift-JIS (CP932) to UTF-8 without iconv, held against the C library's iconv for
// every byte, every two-byte sequence and random texts: the same characters, and
// U+FFFD for one byte wherever iconv stops at bytes it cannot take.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>

#include "base/sjis_utf8.h"

namespace {

// What iconv makes of the text, a byte it cannot take (or a pair cut short at the
// end) replaced by U+FFFD and the conversion going on after it.
std::string byIconv(iconv_t cd, const std::string& text) {
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char chunk[256];
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

class Cp932Decode : public testing::Test {
protected:
    void SetUp() override {
        cd_ = iconv_open("UTF-8", "CP932");
        if (cd_ == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library's iconv has no CP932";
    }
    void TearDown() override {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

TEST_F(Cp932Decode, EveryByteAndPairIsWhatIconvMakesOfIt) {
    int differences = 0;
    for (int first = 0; first < 256; ++first) {
        std::string one(1, static_cast<char>(first));
        EXPECT_EQ(utf8FromSjis(one), byIconv(cd_, one)) << "byte " << first;
        for (int second = 0; second < 256; ++second) {
            std::string two = one + static_cast<char>(second);
            if (utf8FromSjis(two) != byIconv(cd_, two) && ++differences <= 10)
                ADD_FAILURE() << "bytes " << std::hex << first << " " << second;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(Cp932Decode, RandomTextsAreWhatIconvMakesOfThem) {
    std::mt19937 random(932);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 24);
        // Mostly lead and second bytes, so that pairs, broken pairs and pairs cut
        // short at the end all come up.
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(random() % 4 == 0 ? random() % 256 : 0x80 + random() % 0x80);
        std::string fixed(utf8Capacity(text.size()), '\0');
        fixed.resize(utf8FromSjis(text, fixed.data()));
        ASSERT_EQ(fixed, byIconv(cd_, text)) << "round " << round;
    }
}

}  // namespace
