// libtovix's PNG output: tovix_write_png gives the bytes of `tovix .png -d-` for
// every fixture and corpus picture, from a file, from memory and from a reader that
// waits, as stored and widened; a write function that fails ends the picture; the
// misuses and a writer without memory are results; the resolution of the rows.
#include "tovix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/pattern_picture.h"
#include "support/pic_encoder.h"
#include "support/png_file.h"
#include "support/refuse_one.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// What the host's write function was handed, the write that it refuses (counted from
// 1; 0: none) and the calls it had.
struct Written {
    std::string bytes;
    int failAt = 0;
    int calls = 0;
};

int takeBytes(void* user, const void* data, size_t size) {
    Written& written = *static_cast<Written*>(user);
    ++written.calls;
    if (size == 0) ADD_FAILURE() << "a write of no bytes";
    if (written.calls == written.failAt) return -1;
    written.bytes.append(static_cast<const char*>(data), size);
    return 0;
}

// A file handed over as it comes: the bytes that have come so far, TOVIX_READ_WAIT
// once they are all taken, and `piece` more each time the host waits.
struct Coming {
    const std::string* file = nullptr;
    std::size_t piece = 100;
    std::size_t at = 0;
    std::size_t come = 0;
};

ptrdiff_t readComing(void* user, void* buffer, std::size_t size) {
    Coming& coming = *static_cast<Coming*>(user);
    if (coming.at == coming.come && coming.come < coming.file->size()) return TOVIX_READ_WAIT;
    std::size_t n = std::min(size, coming.come - coming.at);
    std::memcpy(buffer, coming.file->data() + coming.at, n);
    coming.at += n;
    return static_cast<ptrdiff_t>(n);
}

bool moreComes(Coming& coming) {
    if (coming.come == coming.file->size()) return false;
    coming.come = std::min(coming.file->size(), coming.come + coming.piece);
    return true;
}

// A decoder over the bytes as they come, opened again from the start while the header
// has not come whole; nothing for a file that does not open.
tovix_decoder* openComing(Coming& coming) {
    for (;;) {
        coming.at = 0;
        int error = 0;
        tovix_decoder* decoder = tovix_open_reader(readComing, &coming, nullptr, &error);
        if (error != TOVIX_NEED_MORE) return decoder;
        if (!moreComes(coming)) return nullptr;
    }
}

// The PNG of a decoder, and the result that ended it; with `coming`, more bytes come
// each time it waits.
struct Png {
    std::string bytes;
    int result = 0;
};

Png pngOf(tovix_decoder* decoder, int divisor, uint64_t codedSize = 0, Coming* coming = nullptr) {
    Png png;
    // A file that does not open gives no PNG either.
    png.result = TOVIX_ERROR_OPEN;
    if (decoder == nullptr) return png;
    EXPECT_EQ(tovix_set_widening(decoder, divisor), TOVIX_OK);
    Written written;
    while ((png.result = tovix_write_png(decoder, codedSize, takeBytes, &written)) == TOVIX_NEED_MORE) {
        if (coming == nullptr || !moreComes(*coming)) break;
    }
    png.bytes = written.bytes;
    tovix_close(decoder);
    return png;
}

// The program's PNG of the file with `-d-` (and `-x`), and the library's from the
// file, from memory and from a reader that waits, told the file's size: the same
// bytes, or a failure of each where the program fails.
void expectTheProgramsPng(const std::string& file) {
    TempDir dir;
    dir.write("P.PIC", file);
    for (int divisor : {0, 3}) {
        SCOPED_TRACE(divisor != 0 ? "widened" : "as stored");
        RunSettings settings;
        settings.env = {"LC_ALL=C"};
        std::vector<std::string> args = {".png", "-d-", "P.PIC"};
        if (divisor != 0) args.insert(args.begin(), "-x");
        const int status = runTovixBinary(args, dir.path(), settings).status;
        ASSERT_TRUE(status == 0 || status == 1);
        const std::string expected = status == 0 ? dir.read("P.PNG") : "";

        Coming coming{&file};
        const Png fromFile = pngOf(tovix_open_file(dir.file("P.PIC").c_str(), nullptr), divisor);
        const Png fromMemory = pngOf(tovix_open_memory(file.data(), file.size(), nullptr), divisor);
        const Png fromReader = pngOf(openComing(coming), divisor, file.size(), &coming);
        for (const Png* png : {&fromFile, &fromMemory, &fromReader}) {
            if (status != 0) {
                EXPECT_NE(png->result, TOVIX_OK) << "the program fails on it";
                continue;
            }
            EXPECT_EQ(png->result, TOVIX_OK) << tovix_strerror(png->result);
            EXPECT_TRUE(png->bytes == expected) << "not the program's PNG";
        }
    }
}

TEST(LibTovixPng, FixtureAndCorpusPicturesGiveTheProgramsPng) {
    for (const FixturePicture& fixture : fixturePictures()) {
        SCOPED_TRACE(fixture.name);
        expectTheProgramsPng(fixture.bytes);
    }
    for (const std::string& path : corpusPicturesOrNote()) {
        SCOPED_TRACE(std::filesystem::path(path).filename().string());
        expectTheProgramsPng(readFileBytes(path));
    }
}

// A reader's decoder that is not told the file's size compresses as for a small
// file: other bytes, the same pixels.
TEST(LibTovixPng, AReaderWithoutTheSizeGivesThePixels) {
    const std::string file = bytesOf(encodePic(patternPicture(pickind::x68k24, 64, 32)));
    Coming coming{&file};
    const Png unsized = pngOf(openComing(coming), 0, 0, &coming);
    const Png sized = pngOf(tovix_open_memory(file.data(), file.size(), nullptr), 0);
    ASSERT_EQ(unsized.result, TOVIX_OK);
    ASSERT_EQ(sized.result, TOVIX_OK);
    EXPECT_NE(unsized.bytes, sized.bytes) << "a busy picture's compression is chosen by its size";
    TempDir dir;
    dir.write("unsized.png", unsized.bytes);
    dir.write("sized.png", sized.bytes);
    const PngFile a = readPngFile(dir.file("unsized.png"));
    const PngFile b = readPngFile(dir.file("sized.png"));
    ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
    EXPECT_TRUE(a.rgb == b.rgb);
}

// A write refused at the first call (the signature), in the middle and at the last
// (IEND): the PNG ends there with TOVIX_ERROR_WRITE, nothing more is written, and the
// picture stays ended.
TEST(LibTovixPng, AFailedWriteEndsThePicture) {
    const std::string file = bytesOf(encodePic(patternPicture(pickind::x68k24, 300, 200)));
    Written whole;
    tovix_decoder* decoder = tovix_open_memory(file.data(), file.size(), nullptr);
    ASSERT_EQ(tovix_write_png(decoder, 0, takeBytes, &whole), TOVIX_OK);
    tovix_close(decoder);
    ASSERT_GT(whole.calls, 4);
    for (int failAt : {1, whole.calls / 2, whole.calls}) {
        SCOPED_TRACE("the write refused: " + std::to_string(failAt) + " of " + std::to_string(whole.calls));
        decoder = tovix_open_memory(file.data(), file.size(), nullptr);
        Written written;
        written.failAt = failAt;
        EXPECT_EQ(tovix_write_png(decoder, 0, takeBytes, &written), TOVIX_ERROR_WRITE);
        EXPECT_EQ(written.calls, failAt) << "a write after the refused one";
        EXPECT_TRUE(whole.bytes.compare(0, written.bytes.size(), written.bytes) == 0);
        std::vector<uint8_t> row(300 * 3);
        EXPECT_EQ(tovix_write_png(decoder, 0, takeBytes, &written), TOVIX_ERROR_WRITE);
        EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_ERROR_WRITE);
        EXPECT_EQ(tovix_finish(decoder), TOVIX_ERROR_WRITE);
        EXPECT_EQ(written.calls, failAt);
        tovix_close(decoder);
    }
    EXPECT_STREQ(tovix_strerror(TOVIX_ERROR_WRITE), "the output cannot be written");
}

// Misuses leave the decoder as it was: no decoder or write function, rows taken
// before, row calls and the widening while a PNG waits for bytes, a second PNG. No
// memory for the writer's record ends the picture before any byte is written.
TEST(LibTovixPng, MisusesAndMemoryAreResults) {
    const std::string file = bytesOf(encodePic(patternPicture(pickind::x68k15, 64, 40)));
    const Png expected = pngOf(tovix_open_memory(file.data(), file.size(), nullptr), 0, file.size());
    ASSERT_EQ(expected.result, TOVIX_OK);
    Written written;
    EXPECT_EQ(tovix_write_png(nullptr, 0, takeBytes, &written), TOVIX_ERROR_ARGUMENT);
    tovix_decoder* decoder = tovix_open_memory(file.data(), file.size(), nullptr);
    EXPECT_EQ(tovix_write_png(decoder, 0, nullptr, nullptr), TOVIX_ERROR_ARGUMENT);
    std::vector<uint8_t> row(64 * 3);
    ASSERT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_OK);
    EXPECT_EQ(tovix_write_png(decoder, 0, takeBytes, &written), TOVIX_ERROR_STATE);
    EXPECT_EQ(written.calls, 0);
    tovix_close(decoder);

    Coming coming{&file, 300};
    decoder = openComing(coming);
    ASSERT_NE(decoder, nullptr);
    int result = tovix_write_png(decoder, file.size(), takeBytes, &written);
    ASSERT_EQ(result, TOVIX_NEED_MORE);
    EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_ERROR_STATE);
    EXPECT_EQ(tovix_decode_all(decoder, row.data(), row.size(), row.size()), TOVIX_ERROR_STATE);
    EXPECT_EQ(tovix_set_widening(decoder, 3), TOVIX_ERROR_STATE);
    while (result == TOVIX_NEED_MORE && moreComes(coming)) result = tovix_write_png(decoder, file.size(), takeBytes, &written);
    EXPECT_EQ(result, TOVIX_OK);
    EXPECT_TRUE(written.bytes == expected.bytes);
    EXPECT_EQ(tovix_write_png(decoder, 0, takeBytes, &written), TOVIX_ERROR_STATE) << "a second PNG";
    EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_DONE);
    EXPECT_EQ(tovix_finish(decoder), TOVIX_OK);
    tovix_close(decoder);

    // The writer's record, counted as the PNG writer counts it (one item of 24 bytes).
    decoder = tovix_open_memory(file.data(), file.size(), nullptr);
    refusedCount = 1;
    refusedSize = 24;
    setAllocationFilter(refuseOne);
    Written refused;
    EXPECT_EQ(tovix_write_png(decoder, 0, takeBytes, &refused), TOVIX_ERROR_NO_MEMORY);
    setAllocationFilter(nullptr);
    EXPECT_EQ(refused.calls, 0);
    EXPECT_EQ(tovix_write_png(decoder, 0, takeBytes, &refused), TOVIX_ERROR_NO_MEMORY);
    EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_ERROR_NO_MEMORY);
    tovix_close(decoder);
}

// The resolution of the rows, as the program's PNG files give it in pHYs: the
// picture's aspect as stored, square pixels once widened, except for tall pixels,
// whose rows the widening hands on twice and whose files keep the picture's aspect;
// 100 for a machine not known.
TEST(LibTovixPng, TheResolutionOfTheRows) {
    struct Case {
        const PicKind& kind;
        int divisor;
        int horizontal, vertical;
    };
    const Case cases[] = {
        {pickind::x68k15, 0, 90, 130}, {pickind::x68k15, 3, 100, 100}, {pickind::m1_16, 0, 100, 50},
        {pickind::m1_16, 3, 100, 50}, {pickind::m7_16, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " divisor " + std::to_string(c.divisor));
        const std::string file = bytesOf(encodePic(patternPicture(c.kind, 640, 400)));
        tovix_decoder* decoder = tovix_open_memory(file.data(), file.size(), nullptr);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(tovix_set_widening(decoder, c.divisor), TOVIX_OK);
        int horizontal = 0, vertical = 0;
        EXPECT_EQ(tovix_get_resolution(decoder, &horizontal, &vertical), TOVIX_OK);
        EXPECT_EQ(horizontal, c.horizontal);
        EXPECT_EQ(vertical, c.vertical);
        EXPECT_EQ(tovix_get_resolution(decoder, nullptr, &vertical), TOVIX_ERROR_ARGUMENT);
        tovix_close(decoder);
    }
    int horizontal = 0, vertical = 0;
    EXPECT_EQ(tovix_get_resolution(nullptr, &horizontal, &vertical), TOVIX_ERROR_ARGUMENT);
}

}  // namespace
