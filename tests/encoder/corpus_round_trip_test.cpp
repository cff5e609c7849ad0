// Whole pictures decoded, encoded again at their own depth and machine, and decoded
// once more: the pixels come back exactly, and the file is no more than 5 % larger
// than the original (together, no larger). Our fixtures of the machines and depths
// the encoder writes, and every picture of the corpus where it is there. And the
// same pictures as users take them back: `tovix .png`, then tovix-encode with no
// options.
#include <gtest/gtest.h>

#include <filesystem>

#include "encode_cli/encode_runner.h"
#include "encoder/colour_levels.h"
#include "encoder/decoded_picture.h"
#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/temp_dir.h"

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

// Whether the picture is one of the X68000 as it is: of machine 0 or the generic
// machine (the others' depths are codings of their own), at a depth the X68000 has,
// of the colours of that depth (its palette's for 4 and 8 bits) and of an aspect its
// keys tell.
bool x68kShows(const DecodedPicture& picture) {
    const int machine = picture.typeWord & 0x0F;
    if ((machine != 0 && machine != 15) || !machineHoldsDepth(PicMachine::x68k, picture.depth)) return false;
    const Levels levels = picture.depth == 15 ? Levels::fives : Levels::fivesIntensity;
    for (PixelWord p : picture.pixels)
        if (!levelsHold(levels, {redOf(p), greenOf(p), blueOf(p)})) return false;
    int m = picture.aspectX, n = picture.aspectY;
    for (const auto& [x, y] : {std::pair{13, 9}, {32, 25}, {1, 1}, {13, 18}, {32, 50}, {1, 2}})
        if (m * y == n * x) return true;
    return false;
}

// A picture through `tovix .png` and back with tovix-encode (its options, none by
// default): what came back, or a picture with a result other than ok when it was
// refused, with what tovix-encode said.
DecodedPicture throughPng(const std::string& pic, const std::vector<std::string>& options, std::string& said) {
    TempDir dir;
    dir.write("orig.pic", pic);
    EXPECT_EQ(runTovixBinary({".png", "-oMID", "orig.pic"}, dir.path()).status, 0);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", "back.pic", "MID.PNG"});
    EncodeRun run = runEncodeBinary(args, dir.path());
    said = run.errors;
    if (run.status != 0) return DecodedPicture{};
    return decodePicFile(dir.file("back.pic"));
}

// The colours of the pixels, without the palette index.
std::vector<uint32_t> coloursOf(const DecodedPicture& picture) {
    std::vector<uint32_t> colours;
    for (PixelWord p : picture.pixels) colours.push_back(p & 0xFFFFFF);
    return colours;
}

void expectSamePicture(const DecodedPicture& back, const DecodedPicture& original) {
    ASSERT_EQ(back.result, PicResult::ok);
    EXPECT_EQ(back.depth, original.depth);
    EXPECT_TRUE(back.pixels == original.pixels) << "the pixels";
    EXPECT_EQ(back.aspectX * original.aspectY, back.aspectY * original.aspectX) << "the aspect";
}

// Every picture the X68000 shows as it is comes back at its own depth, pixels (and
// palette indices) and aspect, and nothing is said. Any other is made the nearest the
// X68000 shows, saying so when its colours change (or refused for an aspect it cannot
// tell); the generic machine's come back as they were with --machine generic, at a
// depth the PNG says (the palette's) or their colours' count gives (24 bits says
// nothing in a PNG).
TEST(FixtureAndCorpusRoundTrip, PicturesComeBackThroughPngWithNoOptions) {
    int exact = 0, others = 0;
    for (const FixturePicture& f : fixturePictures()) {
        if (!f.sound()) continue;
        SCOPED_TRACE(f.name);
        const DecodedPicture original = decodePicBytes(std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()));
        std::string said;
        const DecodedPicture back = throughPng(f.bytes, {}, said);
        if (x68kShows(original)) {
            expectSamePicture(back, original);
            EXPECT_EQ(said, "");
            ++exact;
        } else {
            if (back.result == PicResult::ok) {
                EXPECT_EQ(said.empty(), coloursOf(back) == coloursOf(original)) << "a change is told: " << said;
                EXPECT_TRUE(machineHoldsDepth(PicMachine::x68k, back.depth));
            } else {
                EXPECT_NE(said.find("cannot tell the aspect"), std::string::npos) << said;
            }
            ++others;
        }
        if ((original.typeWord & 0x0F) != 15) continue;
        const DecodedPicture generic = throughPng(f.bytes, {"--machine", "generic"}, said);
        ASSERT_EQ(generic.result, PicResult::ok);
        EXPECT_EQ(said, "");
        EXPECT_TRUE(coloursOf(generic) == coloursOf(original)) << "the colours";
        EXPECT_EQ(generic.aspectX * original.aspectY, generic.aspectY * original.aspectX) << "the aspect";
        if (original.depth <= 8) {
            EXPECT_EQ(generic.depth, original.depth);
        }
    }
    EXPECT_GE(exact, 4);
    EXPECT_GE(others, 4);

    for (const std::string& path : corpusPicturesOrNote()) {
        SCOPED_TRACE(std::filesystem::path(path).filename().string());
        const DecodedPicture original = decodePicFile(path);
        if (original.result != PicResult::ok || original.pixels.empty()) continue;
        // Every picture of the corpus is one of the X68000's as it is.
        ASSERT_TRUE(x68kShows(original));
        std::string said;
        expectSamePicture(throughPng(readFileBytes(path), {}, said), original);
        EXPECT_EQ(said, "");
    }
}

}  // namespace
