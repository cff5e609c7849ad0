// Whole pictures decoded, encoded again at their own depth and machine, and decoded
// once more: the pixels come back exactly, and the file is no more than 5 % larger
// than the original (together, no larger). Our fixtures of the machines and depths
// the encoder writes, and every picture of the corpus where it is there.
#include <gtest/gtest.h>

#include <filesystem>

#include "encoder/decoded_picture.h"
#include "support/corpus.h"
#include "support/fixture_pictures.h"

namespace {

// The sizes of the originals and of ours, and the pictures that came back.
struct Sizes {
    std::uintmax_t originals = 0;
    std::uintmax_t ours = 0;
    int pictures = 0;
};

void expectComesBackExactlyAndSmall(const DecodedPicture& original, std::uintmax_t size, Sizes& sizes) {
    SourceBuffers buffers = sourceOf(original, true);
    FitRequest request;
    request.machine = (original.typeWord & 0x0F) == 15 ? PicMachine::generic : PicMachine::x68k;
    request.depth = original.depth;
    EncoderPicture picture;
    FitResult fit = fitColours(buffers.source, request, picture);
    ASSERT_EQ(fit.problem, FitProblem::none);
    PicMetadata metadata;
    metadata.comment = original.shownComment;
    metadata.author = original.author;
    metadata.posX = original.posX;
    metadata.posY = original.posY;
    metadata.hasAspect = true;
    metadata.aspectX = original.aspectX;
    metadata.aspectY = original.aspectY;
    std::vector<uint8_t> file;
    ASSERT_EQ(encodePic(picture, metadata, file), EncodeProblem::none);
    DecodedPicture back = decodePicBytes(file);
    ASSERT_EQ(back.result, PicResult::ok);
    EXPECT_EQ(back.events, 0);
    ASSERT_EQ(back.pixels, original.pixels);
    EXPECT_EQ(back.aspectX * original.aspectY, back.aspectY * original.aspectX);
    EXPECT_EQ(back.posX, original.posX);
    EXPECT_EQ(back.author, original.author);
    EXPECT_EQ(back.shownComment, original.shownComment);
    EXPECT_LE(file.size() * 100, size * 105) << file.size() << " bytes against " << size;
    sizes.originals += size;
    sizes.ours += file.size();
    ++sizes.pictures;
}

TEST(FixtureAndCorpusRoundTrip, EveryPictureComesBackExactlyAndSmall) {
    // The fixtures the encoder could have written: sound ones of the X68000 at 4, 8,
    // 15 and 16 bits and of the generic machine.
    Sizes fixtures;
    for (const FixturePicture& f : fixturePictures()) {
        const uint16_t type = f.picture.typeWord;
        if (!f.sound() || (type != 0x0000 && type != 0x000F)) continue;
        if (!machineHoldsDepth(type == 0x000F ? PicMachine::generic : PicMachine::x68k, f.picture.depth)) continue;
        SCOPED_TRACE(f.name);
        const DecodedPicture original = decodePicBytes(std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()));
        ASSERT_EQ(original.result, PicResult::ok);
        expectComesBackExactlyAndSmall(original, f.bytes.size(), fixtures);
    }
    EXPECT_EQ(fixtures.pictures, 7);
    EXPECT_LE(fixtures.ours, fixtures.originals);

    Sizes corpus;
    for (const std::string& path : corpusPicturesOrNote()) {
        SCOPED_TRACE(std::filesystem::path(path).filename().string());
        DecodedPicture original = decodePicFile(path);
        if (original.result != PicResult::ok || original.pixels.empty()) continue;
        expectComesBackExactlyAndSmall(original, std::filesystem::file_size(path), corpus);
    }
    if (corpusDirectory().empty()) return;
    EXPECT_GT(corpus.pictures, 0);
    EXPECT_LE(corpus.ours, corpus.originals);
}

}  // namespace
