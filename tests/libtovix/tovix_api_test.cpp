// libtovix's C API: rows from a file and from memory with the pixels the Q0 output
// has, palettes and indices, the widening of -x, every failure a result and never
// an end of the process, and two decoders at once in two threads.
#include "tovix.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/pattern_picture.h"
#include "support/pic_encoder.h"
#include "support/pic_header.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const PicKind kKinds[] = {
    {"X68000 4 bits", 0x0000, 4, 0},  {"X68000 8 bits", 0x0000, 8, 0},   {"X68000 12 bits", 0x0000, 12, 0},
    {"X68000 15 bits", 0x0000, 15, 0}, {"X68000 16 bits", 0x0000, 16, 0}, {"X68000 24 bits", 0x0000, 24, 0},
    {"machine 1 16 bits", 0x0001, 16, 0}, {"machine 1 mode 2", 0x0021, 16, 0}, {"machine 2 15 bits", 0x0002, 15, 0},
    {"machine 3 16 bits", 0x0003, 16, 0}, {"generic 8 bits", 0x000F, 8, 6},  {"generic 24 bits", 0x000F, 24, 0},
};

// Every row of the decoder, red, green and blue, and the result that ended them.
struct Rows {
    std::string rgb;
    int end = 0;
};

Rows readAll(tovix_decoder* decoder) {
    Rows rows;
    tovix_info info;
    EXPECT_EQ(tovix_get_info(decoder, &info), TOVIX_OK);
    std::vector<uint8_t> row(static_cast<std::size_t>(info.width) * 3);
    int result;
    while ((result = tovix_decode_row(decoder, row.data(), row.size())) == TOVIX_OK)
        rows.rgb.append(reinterpret_cast<const char*>(row.data()), row.size());
    rows.end = result;
    return rows;
}

std::string rgbOf(const std::vector<std::vector<PixelWord>>& lines) {
    std::string bytes;
    for (const auto& line : lines)
        for (PixelWord p : line) bytes += {static_cast<char>(redOf(p)), static_cast<char>(greenOf(p)), static_cast<char>(blueOf(p))};
    return bytes;
}

TEST(LibTovix, EveryKindFromFileAndMemoryGivesTheDecodedPixels) {
    TempDir dir;
    for (const PicKind& kind : kKinds) {
        for (uint16_t width : {1, 7, 64}) {
            SCOPED_TRACE(std::string(kind.name) + " width " + std::to_string(width));
            PicPicture picture = patternPicture(kind, width, 9);
            std::string file = bytesOf(encodePic(picture));
            dir.write("p.pic", file);
            const std::string expected = rgbOf(expectedLines(picture));

            int error = 1;
            tovix_decoder* fromFile = tovix_open_file(dir.file("p.pic").c_str(), &error);
            ASSERT_NE(fromFile, nullptr) << tovix_strerror(error);
            EXPECT_EQ(error, TOVIX_OK);
            tovix_decoder* fromMemory = tovix_open_memory(file.data(), file.size(), &error);
            ASSERT_NE(fromMemory, nullptr) << tovix_strerror(error);

            tovix_info info;
            ASSERT_EQ(tovix_get_info(fromFile, &info), TOVIX_OK);
            EXPECT_EQ(info.width, width);
            EXPECT_EQ(info.height, kind.typeWord == 0x0021 ? 18u : 9u);
            EXPECT_EQ(info.machine, kind.typeWord & 0x0F);
            EXPECT_EQ(info.ran_past_end, 0);
            Rows a = readAll(fromFile);
            Rows b = readAll(fromMemory);
            EXPECT_EQ(a.end, TOVIX_DONE);
            EXPECT_EQ(b.end, TOVIX_DONE);
            EXPECT_TRUE(a.rgb == expected);
            EXPECT_TRUE(b.rgb == expected);
            // After the last row: TOVIX_DONE again, also for a call without room.
            EXPECT_EQ(tovix_decode_row(fromFile, nullptr, 0), TOVIX_DONE);
            tovix_close(fromFile);
            tovix_close(fromMemory);
        }
    }
}

TEST(LibTovix, PalettePicturesGiveTheirPaletteAndIndices) {
    for (const PicKind& kind : {kKinds[0], kKinds[1], kKinds[10]}) {
        SCOPED_TRACE(kind.name);
        PicPicture picture = patternPicture(kind, 13, 5);
        PicEncoding encoding = encodePic(picture);
        tovix_decoder* decoder = tovix_open_memory(encoding.bytes.data(), encoding.bytes.size(), nullptr);
        ASSERT_NE(decoder, nullptr);
        tovix_info info;
        tovix_get_info(decoder, &info);
        EXPECT_EQ(info.has_palette, 1);
        ASSERT_EQ(info.palette_size, 1 << kind.depth);
        std::vector<uint8_t> palette(static_cast<std::size_t>(info.palette_size) * 3);
        EXPECT_EQ(tovix_get_palette(decoder, palette.data(), palette.size()), info.palette_size);
        EXPECT_EQ(palette, memoryPalette(picture));
        EXPECT_EQ(tovix_get_palette(decoder, palette.data(), palette.size() - 1), TOVIX_ERROR_ARGUMENT);
        std::vector<uint8_t> row(13);
        for (const auto& line : expectedLines(picture)) {
            ASSERT_EQ(tovix_decode_row_indices(decoder, row.data(), row.size()), TOVIX_OK);
            for (std::size_t x = 0; x < line.size(); ++x) EXPECT_EQ(row[x], indexOf(line[x]));
        }
        EXPECT_EQ(tovix_decode_row_indices(decoder, row.data(), row.size()), TOVIX_DONE);
        tovix_close(decoder);
    }
}

// The rows of the library are the bytes of the program's Q0 output, also widened; a
// picture that the program does not convert the library does not give whole either.
void expectRowsAreTheQ0Output(const std::string& file, bool converts) {
    TempDir dir;
    dir.write("P.PIC", file);
    for (bool widen : {false, true}) {
        SCOPED_TRACE(widen ? "widened" : "as stored");
        RunSettings settings;
        settings.env = {"LC_ALL=C"};
        std::vector<std::string> args = {".q0", "P.PIC"};
        if (widen) args.insert(args.begin(), "-x");
        ASSERT_EQ(runTovixBinary(args, dir.path(), settings).status, converts ? 0 : 1);
        int error = 0;
        tovix_decoder* decoder = tovix_open_file(dir.file("P.PIC").c_str(), &error);
        if (!converts) {
            if (decoder != nullptr) {
                EXPECT_NE(readAll(decoder).end, TOVIX_DONE);
                tovix_close(decoder);
            }
            continue;
        }
        ASSERT_NE(decoder, nullptr) << tovix_strerror(error);
        if (widen) {
            ASSERT_EQ(tovix_set_widening(decoder, 3), TOVIX_OK);
        }
        Rows rows = readAll(decoder);
        EXPECT_EQ(rows.end, TOVIX_DONE);
        EXPECT_TRUE(rows.rgb == dir.read("P.Q0"));
        tovix_close(decoder);
    }
}

TEST(LibTovix, FixtureAndCorpusRowsAreTheQ0Output) {
    for (const FixturePicture& fixture : fixturePictures()) {
        SCOPED_TRACE(fixture.name);
        expectRowsAreTheQ0Output(fixture.bytes, fixture.converts());
    }
    for (const std::string& path : corpusPicturesOrNote()) {
        SCOPED_TRACE(std::filesystem::path(path).filename().string());
        expectRowsAreTheQ0Output(readFileBytes(path), true);
    }
}

TEST(LibTovix, WideningGivesTheWidenedSizeAndOnlyBeforeTheFirstRow) {
    PicPicture picture = patternPicture(kKinds[3], 512, 4);  // X68000 15 bits: 13:9 pixels
    PicEncoding encoding = encodePic(picture);
    tovix_decoder* decoder = tovix_open_memory(encoding.bytes.data(), encoding.bytes.size(), nullptr);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(tovix_set_widening(decoder, 6), TOVIX_ERROR_ARGUMENT);
    ASSERT_EQ(tovix_set_widening(decoder, 3), TOVIX_OK);
    tovix_info info;
    tovix_get_info(decoder, &info);
    EXPECT_EQ(info.width, 683u);
    EXPECT_EQ(info.stored_width, 512u);
    std::vector<uint8_t> row(683 * 3);
    EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size() - 1), TOVIX_ERROR_ARGUMENT);
    EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_OK);
    EXPECT_EQ(tovix_set_widening(decoder, 0), TOVIX_ERROR_STATE);
    tovix_close(decoder);
}

// Damaged and hostile files: each gives its error code at the open or at a row,
// and the decoder keeps giving it; nothing prints and nothing ends the process.
TEST(LibTovix, EveryFailureIsAResult) {
    PicPicture sound = patternPicture(kKinds[5], 40, 30);
    std::string whole = bytesOf(encodePic(sound));
    PicPicture generic = pictureOfKind(PicKind{"generic", 0x000F, 8, 9}, 4, 4);  // palette fields of 9 bits
    struct Case {
        const char* what;
        std::string file;
        int atOpen;       // the open's error, or TOVIX_OK
        int atRows;       // what ends the rows when the open succeeds
    };
    const Case cases[] = {
        {"empty", "", TOVIX_ERROR_NOT_PIC, 0},
        {"not a PIC", "GIF89a", TOVIX_ERROR_NOT_PIC, 0},
        {"ends inside the header", std::string("PIC\x1a\x00\x00\x00\x00\x0f\x04\x00", 11), TOVIX_ERROR_HEADER, 0},
        {"bad separator", "PIC\x1A\x01" + picHeader("", 0, 15, 4, 4).substr(5), TOVIX_ERROR_HEADER, 0},
        {"comment without its end", "PICabc", TOVIX_ERROR_HEADER, 0},
        {"palette fields of 9 bits", bytesOf(encodePic(generic)), TOVIX_ERROR_UNSUPPORTED, 0},
        {"depth 7", picHeader("", 0, 7, 4, 4) + std::string(8, '\0'), TOVIX_ERROR_HEADER, 0},
        // A depth without a colour reader is known from the header.
        {"depth 32", picHeader("", 0, 32, 4, 4) + std::string(8, '\0'), TOVIX_ERROR_UNSUPPORTED, 0},
        {"16384 pixels a line", picHeader("", 0, 15, 16384, 1) + std::string(8, '\0'), TOVIX_OK, TOVIX_ERROR_NO_MEMORY},
        // Sizes of 0, and of 0x8000 and more (negative in the header's signed reading).
        {"width 0", picHeader("", 0, 15, 0, 4) + std::string(8, '\0'), TOVIX_ERROR_HEADER, 0},
        {"height 0", picHeader("", 0, 15, 4, 0) + std::string(8, '\0'), TOVIX_ERROR_HEADER, 0},
        {"width 0x8000", picHeader("", 0, 15, 0x8000, 1) + std::string(8, '\0'), TOVIX_ERROR_HEADER, 0},
        {"65535 x 65535", picHeader("", 0, 15, 65535, 65535) + std::string(8, '\0'), TOVIX_ERROR_HEADER, 0},
        {"0 x 0xFFFF", picHeader("", 0, 15, 0, 0xFFFF) + std::string(8, '\0'), TOVIX_ERROR_HEADER, 0},
        {"data cut in the middle", whole.substr(0, whole.size() / 2), TOVIX_OK, TOVIX_ERROR_TRUNCATED},
        {"no data at all", picHeader("", 0, 15, 300, 300), TOVIX_OK, TOVIX_ERROR_TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedOutput printed;
        int error = 1;
        tovix_decoder* decoder = tovix_open_memory(c.file.data(), c.file.size(), &error);
        EXPECT_EQ(error, c.atOpen) << tovix_strerror(error);
        if (c.atOpen != TOVIX_OK) {
            EXPECT_EQ(decoder, nullptr);
            continue;
        }
        ASSERT_NE(decoder, nullptr);
        Rows rows = readAll(decoder);
        EXPECT_EQ(rows.end, c.atRows) << tovix_strerror(rows.end);
        uint8_t spare[3 * 40];
        EXPECT_EQ(tovix_decode_row(decoder, spare, sizeof spare), c.atRows) << "the error stays";
        tovix_close(decoder);
        // The same with room to spare from the first row on, widened or not.
        for (int divisor : {0, 3}) {
            decoder = tovix_open_memory(c.file.data(), c.file.size(), nullptr);
            ASSERT_NE(decoder, nullptr);
            tovix_set_widening(decoder, divisor);
            tovix_info info;
            tovix_get_info(decoder, &info);
            if (info.width * 3 <= sizeof spare) {
                int result;
                while ((result = tovix_decode_row(decoder, spare, sizeof spare)) == TOVIX_OK) {
                }
                EXPECT_EQ(result, c.atRows) << tovix_strerror(result) << ", divisor " << divisor;
            }
            tovix_close(decoder);
        }
        EXPECT_EQ(printed.text(), "");
    }
    int error = 0;
    EXPECT_EQ(tovix_open_file("/nonexistent/p.pic", &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_OPEN);
    EXPECT_EQ(tovix_open_file(nullptr, &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_ARGUMENT);
    EXPECT_EQ(tovix_get_info(nullptr, nullptr), TOVIX_ERROR_ARGUMENT);
    EXPECT_EQ(tovix_decode_row(nullptr, nullptr, 0), TOVIX_ERROR_ARGUMENT);
    tovix_close(nullptr);
    for (int code = 1; code >= -9; --code) EXPECT_STRNE(tovix_strerror(code), "");
}

// The first read past the end gives zeros, as the converter's first one does: a file
// that lacks only its last bits still gives every row, and says it ran past its end.
TEST(LibTovix, DataEndingJustShortIsReadWithZerosAndSaidSo) {
    PicPicture picture = patternPicture(kKinds[3], 16, 3);
    PicDamage damage;
    damage.dropLast = 1;
    PicEncoding encoding = encodePic(picture, damage);
    tovix_decoder* decoder = tovix_open_memory(encoding.bytes.data(), encoding.bytes.size(), nullptr);
    ASSERT_NE(decoder, nullptr);
    Rows rows = readAll(decoder);
    EXPECT_EQ(rows.end, TOVIX_DONE);
    EXPECT_EQ(rows.rgb.size(), 16u * 3 * 3);
    tovix_info info;
    tovix_get_info(decoder, &info);
    EXPECT_EQ(info.ran_past_end, 1);
    tovix_close(decoder);
}

TEST(LibTovix, CommentAndAuthorComeInUtf8) {
    PicPicture picture = pictureOfKind(kKinds[5], 2, 1);
    // "/MM/AU" with the author 山田 and the comment ｶﾀｶﾅ and 絵, in Shift-JIS.
    picture.comment = "/MM/AU\x8E\x52\x93\x63/:\xB6\xC0\xB6\xC5 \x8A\x47";
    picture.pixels = {0, 0};
    PicEncoding encoding = encodePic(picture);
    tovix_decoder* decoder = tovix_open_memory(encoding.bytes.data(), encoding.bytes.size(), nullptr);
    ASSERT_NE(decoder, nullptr);
    tovix_info info;
    tovix_get_info(decoder, &info);
    EXPECT_STREQ(info.author, "山田");
    EXPECT_STREQ(info.comment, "ｶﾀｶﾅ 絵");
    tovix_close(decoder);
}

// A stream the caller opened: a pipe fed a few bytes at a time by another thread
// gives every row as a file does, the decoder waiting for the bytes as they come;
// the stream is still the caller's after tovix_close.
TEST(LibTovix, AStreamFedInPiecesGivesTheRowsAndStaysOpen) {
    for (const PicKind& kind : {kKinds[1], kKinds[5], kKinds[7], kKinds[10]}) {
        SCOPED_TRACE(kind.name);
        PicPicture picture = patternPicture(kind, 200, 120);
        std::string file = bytesOf(encodePic(picture));
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::FILE* stream = ::fdopen(ends[0], "rb");
        ASSERT_NE(stream, nullptr);
        // The writer sends pieces of 1 to 97 bytes, waiting a little now and then, and
        // some bytes after the picture that the caller reads back afterwards.
        const std::string after = "after the picture";
        std::thread writer([&file, &after, fd = ends[1]] {
            std::string all = file + after;
            std::mt19937 random(5);
            for (std::size_t at = 0; at < all.size();) {
                std::size_t piece = std::min<std::size_t>(1 + random() % 97, all.size() - at);
                ssize_t written = ::write(fd, all.data() + at, piece);
                if (written <= 0) break;
                at += static_cast<std::size_t>(written);
                if (random() % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(fd);
        });
        int error = 1;
        tovix_decoder* decoder = tovix_open_stream(stream, &error);
        ASSERT_NE(decoder, nullptr) << tovix_strerror(error);
        EXPECT_EQ(error, TOVIX_OK);
        Rows rows = readAll(decoder);
        EXPECT_EQ(rows.end, TOVIX_DONE);
        EXPECT_TRUE(rows.rgb == rgbOf(expectedLines(picture)));
        tovix_close(decoder);
        // Still open: the rest of the stream reads to its end (the decoder may have
        // read some of it in its blocks).
        std::string rest;
        for (int c; (c = std::fgetc(stream)) != EOF;) rest += static_cast<char>(c);
        EXPECT_TRUE(after.ends_with(rest));
        EXPECT_FALSE(std::ferror(stream));
        writer.join();
        EXPECT_EQ(std::fclose(stream), 0);
    }
}

// The stream is read from where it stands; a failed open leaves it open too, and
// every failure is the same result as from memory.
TEST(LibTovix, AStreamIsReadFromWhereItStands) {
    TempDir dir;
    PicPicture picture = patternPicture(kKinds[3], 33, 17);
    std::string file = bytesOf(encodePic(picture));
    dir.write("p.bin", "leading bytes" + file);
    std::FILE* stream = std::fopen(dir.file("p.bin").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 13, SEEK_SET), 0);
    tovix_decoder* decoder = tovix_open_stream(stream, nullptr);
    ASSERT_NE(decoder, nullptr);
    Rows rows = readAll(decoder);
    EXPECT_EQ(rows.end, TOVIX_DONE);
    EXPECT_TRUE(rows.rgb == rgbOf(expectedLines(picture)));
    tovix_close(decoder);
    EXPECT_EQ(std::fclose(stream), 0);

    struct Case {
        const char* what;
        std::string file;
        int atOpen;
    };
    const Case cases[] = {
        {"empty", "", TOVIX_ERROR_NOT_PIC},
        {"not a PIC", "GIF89a", TOVIX_ERROR_NOT_PIC},
        {"comment without its end", "PICabc", TOVIX_ERROR_HEADER},
        {"header cut short", file.substr(0, 10), TOVIX_ERROR_HEADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.bin", c.file);
        stream = std::fopen(dir.file("bad.bin").c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        int error = 0;
        EXPECT_EQ(tovix_open_stream(stream, &error), nullptr);
        EXPECT_EQ(error, c.atOpen) << tovix_strerror(error);
        EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0) << "the stream is still open";
        EXPECT_EQ(std::fclose(stream), 0);
    }
    int error = 0;
    EXPECT_EQ(tovix_open_stream(nullptr, &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_ARGUMENT);
}

// Two decoders share nothing: two threads decoding at once give what one gives
// alone.
TEST(LibTovix, TwoDecodersInTwoThreads) {
    PicPicture first = patternPicture(kKinds[5], 200, 120);
    PicPicture second = patternPicture(kKinds[1], 160, 150);
    PicEncoding a = encodePic(first);
    PicEncoding b = encodePic(second);
    auto decodeMany = [](const PicEncoding& encoding, std::string& out) {
        for (int round = 0; round < 5; ++round) {
            tovix_decoder* decoder = tovix_open_memory(encoding.bytes.data(), encoding.bytes.size(), nullptr);
            if (decoder == nullptr) return;
            out = readAll(decoder).rgb;
            tovix_close(decoder);
        }
    };
    std::string fromA, fromB;
    std::thread one(decodeMany, std::cref(a), std::ref(fromA));
    std::thread two(decodeMany, std::cref(b), std::ref(fromB));
    one.join();
    two.join();
    EXPECT_TRUE(fromA == rgbOf(expectedLines(first)));
    EXPECT_TRUE(fromB == rgbOf(expectedLines(second)));
}

}  // namespace
