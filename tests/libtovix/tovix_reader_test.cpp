// libtovix's hosts' calls: a reader fed in pieces or that waits for its bytes gives
// exactly what the whole file gives; tovix_decode_all; the host's allocator, down to
// each of its blocks failing; limits at the open; how a picture ended
// (tovix_finish); which results stay and which do not; read errors.
#include "tovix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/pattern_picture.h"
#include "support/pic_encoder.h"
#include "support/pic_header.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// What a decoder gave for a picture: the open's result, the rows, the result that
// ended them, how it finished and whether it ran past the end.
struct Outcome {
    int open = TOVIX_OK;
    std::string rgb;
    int end = 0;
    int finish = 0;
    int ranPastEnd = 0;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "open " << o.open << ", " << o.rgb.size() << " bytes of rows, end " << o.end << ", finish "
               << o.finish << ", ran past end " << o.ranPastEnd;
}

// The rows of an open decoder, one call a row, and how it ended. `waited` is called
// for each TOVIX_NEED_MORE and says whether more bytes came.
template <typename Waited>
void takeRows(tovix_decoder* decoder, Outcome& outcome, Waited waited) {
    tovix_info info;
    tovix_get_info(decoder, &info);
    std::vector<uint8_t> row(static_cast<std::size_t>(info.width) * 3);
    int result;
    while ((result = tovix_decode_row(decoder, row.data(), row.size())) == TOVIX_OK || result == TOVIX_NEED_MORE) {
        if (result == TOVIX_NEED_MORE) {
            if (!waited()) break;
            continue;
        }
        outcome.rgb.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    outcome.end = result;
    outcome.finish = tovix_finish(decoder);
    tovix_get_info(decoder, &info);
    outcome.ranPastEnd = info.ran_past_end;
}

Outcome fromMemory(const std::string& file) {
    Outcome outcome;
    tovix_decoder* decoder = tovix_open_memory(file.data(), file.size(), &outcome.open);
    if (decoder == nullptr) return outcome;
    takeRows(decoder, outcome, [] { return false; });
    tovix_close(decoder);
    return outcome;
}

// The bytes of a file as a host hands them over: at most `piece` bytes a call; with
// `waits`, only the bytes that have come so far, TOVIX_READ_WAIT when they are all
// taken and the rest has not come; TOVIX_READ_FAILED once `failAt` bytes are taken.
struct Feed {
    const std::string* file = nullptr;
    std::size_t piece = 1;
    bool waits = false;
    std::size_t failAt = std::numeric_limits<std::size_t>::max();
    std::size_t at = 0;
    std::size_t come = 0;
    int calls = 0;
};

ptrdiff_t feedRead(void* user, void* buffer, std::size_t size) {
    Feed& feed = *static_cast<Feed*>(user);
    ++feed.calls;
    if (feed.at >= feed.failAt) return TOVIX_READ_FAILED;
    std::size_t end = feed.waits ? feed.come : feed.file->size();
    if (feed.at == end && end < feed.file->size()) return TOVIX_READ_WAIT;
    std::size_t n = std::min({size, feed.piece, end - feed.at, feed.failAt - feed.at});
    std::memcpy(buffer, feed.file->data() + feed.at, n);
    feed.at += n;
    return static_cast<ptrdiff_t>(n);
}

// The next `piece` bytes come; false when the file had come whole.
bool moreComes(Feed& feed) {
    if (feed.come == feed.file->size()) return false;
    feed.come = std::min(feed.file->size(), feed.come + feed.piece);
    return true;
}

// A decoder over the feed as a host that is handed the file in pieces opens it: a
// TOVIX_NEED_MORE open is tried again from the start once more has come.
tovix_decoder* openFed(Feed& feed, int& error, const tovix_options* options = nullptr) {
    for (;;) {
        feed.at = 0;
        tovix_decoder* decoder = tovix_open_reader(feedRead, &feed, options, &error);
        if (error != TOVIX_NEED_MORE) return decoder;
        EXPECT_EQ(decoder, nullptr);
        if (!moreComes(feed)) {
            ADD_FAILURE() << "the open waits for bytes after the end";
            return nullptr;
        }
    }
}

Outcome fromFeed(Feed& feed) {
    Outcome outcome;
    tovix_decoder* decoder = openFed(feed, outcome.open);
    if (decoder == nullptr) return outcome;
    takeRows(decoder, outcome, [&feed] { return moreComes(feed); });
    tovix_close(decoder);
    return outcome;
}

std::string fileOf(const PicKind& kind, uint16_t width, uint16_t height, const PicDamage& damage = {}) {
    return bytesOf(encodePic(patternPicture(kind, width, height), damage));
}

// Pictures of the pattern at a width of 1 and at one that is no multiple of the
// reader's words, and damaged ones, by name (besides the fixtures).
std::map<std::string, std::string> ownPictures() {
    const PicKind kinds[] = {pickind::x68k4, pickind::x68k8,  pickind::x68k15, pickind::x68k24,
                             pickind::m1_16, pickind::m1_pairs, pickind::m2_12, pickind::m3_16,
                             pickind::m15_8, pickind::m15_12};
    std::map<std::string, std::string> pictures;
    for (const PicKind& kind : kinds) {
        const std::string name = kind.name;
        pictures[name + " 1x3"] = fileOf(kind, 1, 3);
        pictures[name + " 37x21"] = fileOf(kind, 37, 21);
    }
    const std::string whole = fileOf(pickind::x68k15, 64, 40);
    PicDamage lastByte;
    lastByte.dropLast = 1;
    pictures["last byte missing"] = fileOf(pickind::x68k15, 64, 40, lastByte);
    pictures["cut in the data"] = whole.substr(0, whole.size() / 2);
    pictures["cut in the header"] = whole.substr(0, 12);
    pictures["no data"] = picHeader("", 0, 15, 30, 30);
    pictures["width 0"] = picHeader("", 0, 15, 0, 4) + std::string(8, '\0');
    pictures["not a PIC"] = "GIF89a";
    return pictures;
}

// Every picture through a reader fed 1, 7 and 4096 bytes a call, and through one that
// has only the bytes that have come (in pieces of 7 and 4096), gives what the whole
// file in memory gives.
TEST(LibTovixReader, PiecesAndWaitsGiveWhatTheWholeFileGives) {
    std::map<std::string, std::string> pictures = ownPictures();
    for (const FixturePicture& fixture : fixturePictures()) pictures["fixture " + fixture.name] = fixture.bytes;
    for (const std::string& path : corpusPicturesOrNote())
        pictures[std::filesystem::path(path).filename().string()] = readFileBytes(path);
    for (const auto& [name, file] : pictures) {
        const Outcome whole = fromMemory(file);
        for (std::size_t piece : {1, 7, 4096}) {
            SCOPED_TRACE(name + ", pieces of " + std::to_string(piece));
            Feed feed{&file, piece};
            EXPECT_EQ(fromFeed(feed), whole);
        }
        for (std::size_t piece : {7, 4096}) {
            SCOPED_TRACE(name + ", waiting for pieces of " + std::to_string(piece));
            Feed feed{&file, piece, true};
            EXPECT_EQ(fromFeed(feed), whole);
        }
    }
}

// One call fills a buffer with the rows that row calls give, at any stride; with a
// reader that waits, calls with the same arguments fill it as the bytes come.
TEST(LibTovixReader, DecodeAllGivesTheRows) {
    const std::string file = fileOf(pickind::x68k15, 512, 20);
    for (int divisor : {0, 3}) {
        for (std::size_t padding : {0, 5}) {
            SCOPED_TRACE("divisor " + std::to_string(divisor) + ", padding " + std::to_string(padding));
            tovix_decoder* byRows = tovix_open_memory(file.data(), file.size(), nullptr);
            ASSERT_NE(byRows, nullptr);
            ASSERT_EQ(tovix_set_widening(byRows, divisor), TOVIX_OK);
            Outcome rows;
            takeRows(byRows, rows, [] { return false; });
            tovix_close(byRows);

            Feed feed{&file, 300, true};
            int error = 0;
            tovix_decoder* decoder = openFed(feed, error);
            ASSERT_NE(decoder, nullptr);
            ASSERT_EQ(tovix_set_widening(decoder, divisor), TOVIX_OK);
            tovix_info info;
            tovix_get_info(decoder, &info);
            const std::size_t stride = info.width * 3 + padding;
            const std::size_t size = stride * (info.height - 1) + info.width * 3;
            std::vector<uint8_t> pixels(size, 0xEE);
            EXPECT_EQ(tovix_decode_all(decoder, pixels.data(), stride, size - 1), TOVIX_ERROR_ARGUMENT);
            EXPECT_EQ(tovix_decode_all(decoder, pixels.data(), info.width * 3 - 1, size), TOVIX_ERROR_ARGUMENT);
            int result;
            int waits = 0;
            while ((result = tovix_decode_all(decoder, pixels.data(), stride, size)) == TOVIX_NEED_MORE) {
                ++waits;
                ASSERT_TRUE(moreComes(feed));
            }
            EXPECT_EQ(result, TOVIX_DONE);
            EXPECT_GT(waits, 0);
            EXPECT_EQ(tovix_finish(decoder), TOVIX_OK);
            std::string packed;
            for (uint32_t y = 0; y < info.height; ++y) {
                packed.append(reinterpret_cast<const char*>(pixels.data()) + y * stride, info.width * 3);
                if (y + 1 < info.height) {
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels.data()) + y * stride + info.width * 3, padding),
                              std::string(padding, '\xEE'))
                        << "the padding is the caller's";
                }
            }
            EXPECT_TRUE(packed == rows.rgb);
            tovix_close(decoder);
        }
    }
}

// The host's allocator, counting its live blocks and failing its k-th allocation.
struct Allocator {
    long failAt = 0;  // 0: never
    long calls = 0;
    long live = 0;
    std::size_t largest = 0;
};

void* countedAlloc(void* user, std::size_t size) {
    Allocator& a = *static_cast<Allocator*>(user);
    if (++a.calls == a.failAt) return nullptr;
    a.largest = std::max(a.largest, size);
    void* block = std::malloc(size);
    if (block != nullptr) ++a.live;
    return block;
}

void countedRelease(void* user, void* block) {
    if (block == nullptr) return;
    --static_cast<Allocator*>(user)->live;
    std::free(block);
}

tovix_options optionsWith(Allocator& allocator) {
    tovix_options options{};
    options.struct_size = sizeof options;
    options.alloc = countedAlloc;
    options.release = countedRelease;
    options.alloc_user = &allocator;
    return options;
}

// Every block comes from the host's allocator; when any one of them cannot be had,
// the open or the rows end with TOVIX_ERROR_NO_MEMORY and every block is given back.
TEST(LibTovixReader, EveryAllocationThatFailsIsAResultAndNothingLeaks) {
    // A 256-colour picture with a comment: the palette and the texts are blocks too.
    PicPicture picture = patternPicture(pickind::x68k8, 40, 12);
    picture.comment = "/MM/AU\x8E\x52\x93\x63/:\xB6\xC0 comment";
    const std::string file = bytesOf(encodePic(picture));
    const Outcome whole = fromMemory(file);
    for (bool reader : {false, true}) {
        for (int divisor : {0, 3}) {
            long allocations = 0;
            for (long k = 1;; ++k) {
                SCOPED_TRACE(std::string(reader ? "reader" : "memory") + ", divisor " + std::to_string(divisor) +
                             ", allocation " + std::to_string(k) + " fails");
                Allocator allocator;
                allocator.failAt = k;
                tovix_options options = optionsWith(allocator);
                Feed feed{&file, 4096};
                Outcome outcome;
                tovix_decoder* decoder = reader ? openFed(feed, outcome.open, &options)
                                                : tovix_open_memory_with(file.data(), file.size(), &options, &outcome.open);
                int widening = TOVIX_OK;
                if (decoder != nullptr) {
                    widening = tovix_set_widening(decoder, divisor);
                    if (widening == TOVIX_OK) takeRows(decoder, outcome, [] { return false; });
                    tovix_close(decoder);
                }
                EXPECT_EQ(allocator.live, 0);
                if (allocator.calls < k) {
                    // Every allocation of a whole decode was served.
                    if (divisor == 0) {
                        EXPECT_EQ(outcome, whole);
                    }
                    allocations = allocator.calls;
                    break;
                }
                if (decoder == nullptr) {
                    EXPECT_EQ(outcome.open, TOVIX_ERROR_NO_MEMORY);
                } else if (widening != TOVIX_OK) {
                    EXPECT_EQ(widening, TOVIX_ERROR_NO_MEMORY);
                } else {
                    EXPECT_EQ(outcome.end, TOVIX_ERROR_NO_MEMORY);
                    EXPECT_EQ(outcome.finish, TOVIX_ERROR_NO_MEMORY);
                }
            }
            EXPECT_GT(allocations, 3) << "the record, the reader's buffer, the code map and the lines at least";
        }
    }
}

// Limits refuse at the open, before anything of the picture's size is had; the
// widened size is checked when the widening is set, and a refused widening leaves
// the rows as they were.
TEST(LibTovixReader, LimitsRefuseAtTheOpen) {
    // 4000 x 4000 pixels: a code map of 8 MB.
    const std::string large = picHeader("", 0, 15, 4000, 4000) + std::string(64, '\0');
    struct Case {
        const char* what;
        uint64_t maxPixels, maxMemory;
        int atOpen;
    };
    const Case cases[] = {
        {"no limit", 0, 0, TOVIX_OK},
        {"exactly the pixels", 4000 * 4000, 0, TOVIX_OK},
        {"one pixel fewer", 4000 * 4000 - 1, 0, TOVIX_ERROR_LIMIT},
        {"ample memory", 0, 1 << 26, TOVIX_OK},
        {"a megabyte of memory", 0, 1 << 20, TOVIX_ERROR_LIMIT},
        {"a megabyte and the pixels", 4000 * 4000, 1 << 20, TOVIX_ERROR_LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Allocator allocator;
        tovix_options options = optionsWith(allocator);
        options.max_pixels = c.maxPixels;
        options.max_memory = c.maxMemory;
        int error = 1;
        tovix_decoder* decoder = tovix_open_memory_with(large.data(), large.size(), &options, &error);
        EXPECT_EQ(error, c.atOpen);
        if (c.atOpen != TOVIX_OK) {
            EXPECT_EQ(decoder, nullptr);
            EXPECT_LT(allocator.largest, std::size_t{1} << 20) << "nothing of the picture's size was asked for";
        }
        tovix_close(decoder);
        EXPECT_EQ(allocator.live, 0);
    }
    const std::string file = fileOf(pickind::x68k15, 512, 20);
    // Widened, 512 pixels become 683: over the limit of the stored size.
    tovix_options options{};
    options.struct_size = sizeof options;
    options.max_pixels = 512 * 20;
    tovix_decoder* decoder = tovix_open_memory_with(file.data(), file.size(), &options, nullptr);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(tovix_set_widening(decoder, 3), TOVIX_ERROR_LIMIT);
    Outcome outcome;
    takeRows(decoder, outcome, [] { return false; });
    EXPECT_EQ(outcome, fromMemory(file));
    tovix_close(decoder);
    // Options that are not whole are refused.
    tovix_options half{};
    half.struct_size = sizeof half;
    half.alloc = countedAlloc;
    int error = 0;
    EXPECT_EQ(tovix_open_memory_with(file.data(), file.size(), &half, &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_ARGUMENT);
}

// How a picture ended, and which results stay: an error of the picture comes back
// from every later call; a misuse (ARGUMENT, STATE) and a wait change nothing.
TEST(LibTovixReader, FinishAndWhichResultsStay) {
    const std::string whole = fileOf(pickind::x68k15, 16, 3);
    PicDamage lastByte;
    lastByte.dropLast = 1;
    struct Case {
        const char* what;
        std::string file;
        int end, finish;
    };
    const Case cases[] = {
        {"whole", whole, TOVIX_DONE, TOVIX_OK},
        {"last byte missing", fileOf(pickind::x68k15, 16, 3, lastByte), TOVIX_DONE, TOVIX_ERROR_TRUNCATED},
        {"cut in the data", whole.substr(0, whole.size() / 2), TOVIX_ERROR_TRUNCATED, TOVIX_ERROR_TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tovix_decoder* decoder = tovix_open_memory(c.file.data(), c.file.size(), nullptr);
        ASSERT_NE(decoder, nullptr);
        std::vector<uint8_t> row(16 * 3);
        EXPECT_EQ(tovix_finish(decoder), TOVIX_ERROR_STATE) << "rows remain";
        EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size() - 1), TOVIX_ERROR_ARGUMENT);
        EXPECT_EQ(tovix_decode_row(decoder, nullptr, row.size()), TOVIX_ERROR_ARGUMENT);
        // After the misuses, the rows are those of a decoder that saw none of them.
        Outcome outcome;
        takeRows(decoder, outcome, [] { return false; });
        EXPECT_EQ(outcome, fromMemory(c.file));
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.finish, c.finish);
        EXPECT_EQ(tovix_set_widening(decoder, 0), TOVIX_ERROR_STATE);
        if (c.end < 0) {
            EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), c.end);
            EXPECT_EQ(tovix_decode_row_indices(decoder, row.data(), row.size()), c.end);
            EXPECT_EQ(tovix_decode_all(decoder, row.data(), row.size(), row.size()), c.end);
        } else {
            EXPECT_EQ(tovix_decode_row(decoder, row.data(), row.size()), TOVIX_DONE);
            EXPECT_EQ(tovix_decode_all(decoder, nullptr, 0, 0), TOVIX_DONE);
        }
        EXPECT_EQ(tovix_finish(decoder), c.finish) << "finishing twice";
        tovix_close(decoder);
    }
    // The rows all taken without the call that sees their end: finish sees it.
    tovix_decoder* decoder = tovix_open_memory(whole.data(), whole.size(), nullptr);
    std::vector<uint8_t> all(16 * 3 * 3);
    for (int y = 0; y < 3; ++y) ASSERT_EQ(tovix_decode_row(decoder, all.data() + y * 48, 48), TOVIX_OK);
    EXPECT_EQ(tovix_finish(decoder), TOVIX_OK);
    tovix_close(decoder);
    EXPECT_EQ(tovix_finish(nullptr), TOVIX_ERROR_ARGUMENT);
}

// A reader that fails, before the header is whole or in the data, and a file that is
// a directory: never taken for a picture cut short.
TEST(LibTovixReader, ReadErrorsAreTheirOwnResult) {
    const std::string file = fileOf(pickind::x68k15, 64, 40);
    for (std::size_t failAt : {std::size_t{5}, file.size() / 2, file.size() - 1}) {
        for (std::size_t piece : {1, 4096}) {
            SCOPED_TRACE("fails after " + std::to_string(failAt) + " bytes, pieces of " + std::to_string(piece));
            Feed feed{&file, piece};
            feed.failAt = failAt;
            Outcome outcome = fromFeed(feed);
            if (outcome.open != TOVIX_OK) {
                EXPECT_EQ(outcome.open, TOVIX_ERROR_READ);
                continue;
            }
            EXPECT_EQ(outcome.end, TOVIX_ERROR_READ);
            EXPECT_EQ(outcome.finish, TOVIX_ERROR_READ);
            EXPECT_EQ(outcome.ranPastEnd, 0);
        }
    }
    Feed header{&file, 4096};
    header.failAt = 5;
    int error = 0;
    EXPECT_EQ(tovix_open_reader(feedRead, &header, nullptr, &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_READ);
    EXPECT_EQ(tovix_open_reader(nullptr, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_ARGUMENT);

    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.pic"));
    EXPECT_EQ(tovix_open_file(dir.file("folder.pic").c_str(), &error), nullptr);
    EXPECT_EQ(error, TOVIX_ERROR_OPEN);
}

// Machine 1 mode 2 codes two pixels whatever the type word's high bits: 0x0121 gives
// the rows and the Q0 output of 0x0021.
TEST(LibTovixReader, TypeWord0121IsSplitAs0021) {
    PicPicture low = patternPicture(pickind::m1_pairs, 30, 7);
    PicPicture high = low;
    high.typeWord = 0x0121;
    const std::string lowFile = bytesOf(encodePic(low));
    const std::string highFile = bytesOf(encodePic(high));
    ASSERT_NE(lowFile, highFile);
    Outcome lowRows = fromMemory(lowFile);
    EXPECT_EQ(lowRows.rgb.size(), 30u * 14 * 3);
    EXPECT_EQ(fromMemory(highFile), lowRows);

    TempDir dir;
    RunSettings settings;
    settings.env = {"LC_ALL=C"};
    dir.write("LOW.PIC", lowFile);
    dir.write("HIGH.PIC", highFile);
    ASSERT_EQ(runTovixBinary({".q0", "LOW.PIC"}, dir.path(), settings).status, 0);
    ASSERT_EQ(runTovixBinary({".q0", "HIGH.PIC"}, dir.path(), settings).status, 0);
    EXPECT_TRUE(dir.read("HIGH.Q0") == lowRows.rgb);
    EXPECT_TRUE(dir.read("LOW.Q0") == lowRows.rgb);
}

// The resolution the program's BMP files give each machine's aspect, as one call.
TEST(LibTovixReader, TheResolutionIsTheBmpWritersOwn) {
    const PicKind kinds[] = {pickind::x68k15, pickind::m1_16, pickind::m1_pairs, pickind::m2_15, pickind::m3_16,
                             pickind::m15_8};
    TempDir dir;
    RunSettings settings;
    settings.env = {"LC_ALL=C"};
    for (const PicKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string file = fileOf(kind, 8, 4);
        dir.write("P.PIC", file);
        ASSERT_EQ(runTovixBinary({".bmp", "P.PIC"}, dir.path(), settings).status, 0);
        const std::string bmp = dir.read("P.BMP");
        ASSERT_GE(bmp.size(), 46u);
        auto field = [&bmp](std::size_t at) {
            return int(uint8_t(bmp[at])) | int(uint8_t(bmp[at + 1])) << 8 | int(uint8_t(bmp[at + 2])) << 16;
        };
        tovix_decoder* decoder = tovix_open_memory(file.data(), file.size(), nullptr);
        ASSERT_NE(decoder, nullptr);
        tovix_info info;
        tovix_get_info(decoder, &info);
        tovix_close(decoder);
        int horizontal = 0, vertical = 0;
        ASSERT_EQ(tovix_resolution(info.aspect_x, info.aspect_y, &horizontal, &vertical), TOVIX_OK);
        EXPECT_EQ(field(38), horizontal * 40);
        EXPECT_EQ(field(42), vertical * 40);
    }
    int h = 0;
    EXPECT_EQ(tovix_resolution(13, 9, &h, nullptr), TOVIX_ERROR_ARGUMENT);
}

}  // namespace
