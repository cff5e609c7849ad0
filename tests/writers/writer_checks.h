// Helpers of the writer tests: the DOS date and time a closed file carries, next to
// the byte fields and the child runs with a limited file size they use.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/pixel.h"

#include "support/byte_fields.h"
#include "support/run_program.h"

// A DOS date and time packed from local time, as file_dates.h packs them.
inline uint16_t dosDateOf(int year, int month, int day) { return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day); }
inline uint16_t dosTimeOf(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>(hours * 2048 + minutes * 32 + seconds / 2);
}

// The modification time of the file in the packed DOS form (local time).
inline bool fileDosStamp(const std::string& path, uint16_t& date, uint16_t& time) {
    struct stat info;
    std::tm parts{};
    if (::stat(path.c_str(), &info) != 0 || ::localtime_r(&info.st_mtime, &parts) == nullptr) return false;
    date = dosDateOf(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    time = dosTimeOf(parts.tm_hour, parts.tm_min, parts.tm_sec);
    return true;
}


// The pixel data of a PMT, PMY or DJP file from `start`: one colour number a pixel
// (palette kind) or red, green and blue, line after line as handed to the writer.
inline void expectPixelData(const std::string& file, std::size_t start,
                            const std::vector<std::vector<PixelWord>>& picture, bool paletteKind) {
    const std::size_t pixelSize = paletteKind ? 1 : 3;
    std::size_t at = start;
    for (std::size_t y = 0; y < picture.size(); ++y) {
        for (std::size_t x = 0; x < picture[y].size(); ++x, at += pixelSize) {
            const PixelWord p = picture[y][x];
            if (paletteKind) {
                EXPECT_EQ(byteAt(file, at), indexOf(p)) << x << "," << y;
            } else {
                EXPECT_EQ(byteAt(file, at), redOf(p)) << x << "," << y;
                EXPECT_EQ(byteAt(file, at + 1), greenOf(p)) << x << "," << y;
                EXPECT_EQ(byteAt(file, at + 2), blueOf(p)) << x << "," << y;
            }
        }
    }
}
