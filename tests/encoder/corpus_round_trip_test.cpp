// Every picture of the corpus decoded, encoded again at its own depth and machine,
// and decoded once more: the pixels come back exactly, and the file is no more than
// 5 % larger than the original (together, no larger).
#include <gtest/gtest.h>

#include <filesystem>

#include "encoder/decoded_picture.h"
#include "support/corpus.h"

namespace {

// Takes a decoded picture through sourceOf, fitColours and encodePic, then sets a second decode
// against the first. Files that do not decode, or hold no pixels, are passed over and counted
// nowhere. A failed ASSERT ends the whole test, while a failed EXPECT lets the remaining pictures
// run; both name the file through the trace. Sizes are summed for the comparison after the loop.
TEST(CorpusRoundTrip, EveryPictureComesBackExactlyAndSmall) {
    if (corpusDirectory().empty()) GTEST_SKIP() << "no corpus beside the source tree";
    std::uintmax_t originals = 0, ours = 0;
    int pictures = 0;
    for (const std::string& path : corpusPictures()) {
        SCOPED_TRACE(std::filesystem::path(path).filename().string());
        DecodedPicture original = decodePicFile(path);
        if (original.result != PicResult::ok || original.pixels.empty()) continue;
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
        // Cross products compare the ratios, so a reduced aspect still passes: 26:18 against 13:9
        // gives 26 * 9 = 234 = 18 * 13.
        EXPECT_EQ(back.aspectX * original.aspectY, back.aspectY * original.aspectX);
        EXPECT_EQ(back.posX, original.posX);
        EXPECT_EQ(back.author, original.author);
        EXPECT_EQ(back.shownComment, original.shownComment);
        std::uintmax_t size = std::filesystem::file_size(path);
        // Whole numbers keep rounding out of it: 1000 bytes allow 1050, since 105000 <= 105000,
        // but not 1051.
        EXPECT_LE(file.size() * 100, size * 105) << file.size() << " bytes against " << size;
        originals += size;
        ours += file.size();
        ++pictures;
    }
    // With no picture through, both sums are 0 and the size check below would pass on nothing.
    EXPECT_GT(pictures, 0);
    EXPECT_LE(ours, originals);
}

}  // namespace
