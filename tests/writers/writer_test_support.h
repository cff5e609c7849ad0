// Helpers for the writer tests: the records of a writer's open in one place,
// synthetic pixel lines, reading numbers back out of a written file, and the markers a writer run in a child process (whose file size
// is limited, so that a write fails the way a full disk makes it fail) prints to
// show how far it got and what the close gave.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/output_files.h"
#include "base/pixel.h"
#include "platform/console.h"
#include "support/byte_fields.h"
#include "writers/format_writer.h"

// The records a writer opens with, as a test fills them, and where its messages go.
struct WriterSetup {
    OutputTarget target;
    RowFormat rows;
    PictureFacts facts;
    EventSink events;
};

// Opens through a format's row, or through a writer's typed open (openTyped<openBmp>).
inline void* openWith(const FormatWriter& format, const WriterSetup& setup) {
    return format.open(setup.target, setup.rows, setup.facts, setup.events);
}
template <auto Open>
auto openTyped(const WriterSetup& setup) {
    return Open(setup.target, setup.rows, setup.facts, setup.events);
}

namespace writertest {

// Line y of a test picture: every pixel different from its neighbours in each of
// its colour bytes and in its index, so that a swapped byte, a swapped nibble or a
// line in the wrong place shows.
inline std::vector<PixelWord> testLine(int width, int y, int colours = 256) {
    std::vector<PixelWord> line(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        uint8_t red = static_cast<uint8_t>(x * 7 + y * 3 + 1);
        uint8_t green = static_cast<uint8_t>(x * 13 + y * 5 + 2);
        uint8_t blue = static_cast<uint8_t>(x * 29 + y * 11 + 3);
        uint8_t index = static_cast<uint8_t>((x * 5 + y * 3 + 1) % colours);
        line[static_cast<std::size_t>(x)] = makePixel(red, green, blue, index);
    }
    return line;
}

// A palette of the given number of entries whose three components all differ.
inline std::vector<uint8_t> testPalette(int colours) {
    std::vector<uint8_t> palette(static_cast<std::size_t>(colours) * 3);
    for (int i = 0; i < colours; ++i) {
        palette[static_cast<std::size_t>(i) * 3] = static_cast<uint8_t>(i * 37 + 5);
        palette[static_cast<std::size_t>(i) * 3 + 1] = static_cast<uint8_t>(255 - i * 11);
        palette[static_cast<std::size_t>(i) * 3 + 2] = static_cast<uint8_t>(i * 71 + 128);
    }
    return palette;
}

// Bytes written as hex pairs, for fixtures copied from a dump.
inline std::string hexBytes(const char* text) {
    std::string bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) continue;
        value = value * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            bytes += static_cast<char>(value);
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

// Written by the body of a child when it gets to a point the test wants to see.
inline void markReached(const char* marker) { sayBytes(marker, std::char_traits<char>::length(marker)); }

// The marker of what a close gave.
inline const char* closeMarker(OutputResult result) {
    switch (result) {
        case OutputResult::done: return "<done>";
        case OutputResult::refused: return "<refused>";
        case OutputResult::writeFailed: return "<writeFailed>";
        case OutputResult::stopped: return "<stopped>";
    }
    return "<?>";
}

}  // namespace writertest
