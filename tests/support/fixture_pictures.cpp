// The fixture pictures: the test pattern at 16 x 8 (support/pattern_picture.h) of
// each kind, and the damaged files made from a few of them.
#include "support/fixture_pictures.h"

#include "support/pattern_picture.h"

namespace {

using namespace pickind;

constexpr uint16_t kWidth = 16;
constexpr uint16_t kHeight = 8;

FixturePicture fixture(const std::string& name, const PicPicture& picture, const PicDamage& damage = {}) {
    FixturePicture f;
    f.name = name + ".pic";
    f.picture = picture;
    f.damage = damage;
    f.bytes = bytesOf(encodePic(picture, damage));
    return f;
}

PicPicture pattern(const PicKind& kind, const std::string& comment = "") {
    PicPicture picture = patternPicture(kind, kWidth, kHeight);
    picture.comment = comment;
    return picture;
}

// Machine 15 with its position words and aspect bytes.
PicPicture placed(const PicKind& kind, uint16_t posX, uint16_t posY, uint8_t aspectX, uint8_t aspectY,
                  const std::string& comment = "") {
    PicPicture picture = pattern(kind, comment);
    picture.posX = posX;
    picture.posY = posY;
    picture.aspectX = aspectX;
    picture.aspectY = aspectY;
    return picture;
}

// A file that ends or goes wrong: what the open and the decoding give, and whether
// the decoder tells it.
FixturePicture damaged(const std::string& name, const PicPicture& picture, const PicDamage& damage, PicResult opened,
                       PicResult decoded, bool told) {
    FixturePicture f = fixture(name, picture, damage);
    f.opened = opened;
    f.decoded = decoded;
    f.told = told;
    return f;
}

PicDamage cutAt(long bytes) {
    PicDamage damage;
    damage.cutAt = bytes;
    return damage;
}

std::vector<FixturePicture> makeFixtures() {
    std::vector<FixturePicture> all;
    // The X68000 at every depth: palettes at 4 and 8 bits, the /MM/ and /mfged5/
    // comments as real pictures carry them.
    all.push_back(fixture("x68k_4", pattern(x68k4)));
    all.push_back(fixture("x68k_8", pattern(x68k8, mmComment({"XSS"}, ""))));
    all.push_back(fixture("x68k_12", pattern(x68k12)));
    all.push_back(fixture("x68k_15", pattern(x68k15, mmComment({"AUtovix", "XY00120034"}, "fixture"))));
    all.push_back(fixture("x68k_16", pattern(x68k16)));
    all.push_back(fixture("x68k_24", pattern(x68k24, mfgedComment(100, 200, "fixture"))));
    // Machine 1: its own 16-bit coding, and two 256-colour pixels a code, with the
    // high byte of the type word 0 and 1.
    all.push_back(fixture("m1_16", pattern(m1_16)));
    all.push_back(fixture("m1_pairs", pattern(m1_pairs)));
    PicPicture highPairs = pattern(m1_pairs);
    highPairs.typeWord = 0x0121;
    all.push_back(fixture("m1_pairs_0121", highPairs));
    // Machine 2, with a plain comment, and machine 3 at both depths of its coding.
    all.push_back(fixture("m2_15", pattern(m2_15, "a plain comment")));
    all.push_back(fixture("m3_15", pattern(m3_15)));
    all.push_back(fixture("m3_16", pattern(m3_16)));
    // Machine 15: position, aspect and palette width in its header; position 0xFFFF
    // reads as 0 and an aspect byte of 0 as 1:1.
    all.push_back(fixture("m15_4", placed(m15_4, 10, 20, 2, 1)));
    all.push_back(fixture("m15_8", placed(m15_8, 300, 5, 1, 2, mmComment({"AUtovix"}, "generic"))));
    all.push_back(fixture("m15_24", placed(m15_24, 0xFFFF, 0xFFFF, 0, 5)));

    // Files that are whole but told about: a machine type the decoder does not know
    // (decoded as the X68000's), and a first length above 1.
    all.push_back(damaged("m7_16", pattern(m7_16), {}, PicResult::ok, PicResult::ok, true));
    PicDamage longFirst;
    longFirst.firstLength = 30;
    all.push_back(damaged("first_length", pattern(x68k15), longFirst, PicResult::ok, PicResult::ok, true));

    // Files cut short: in the ID; in the comment (no 0x1A); in the header words, so
    // that the first read past the end supplies their last bytes as zeros (a damaged
    // header); far into the palette, where the second read past the end fails the
    // open; by the last byte, whose bits the first read past the end supplies; and in
    // the middle of the data, where the second read past the end ends the picture.
    const PicPicture sound15 = pattern(x68k15);
    all.push_back(damaged("cut_in_id", sound15, cutAt(2), PicResult::notPic, PicResult::ok, true));
    PicPicture commented = pattern(x68k15, "no end");
    all.push_back(damaged("comment_without_end", commented, cutAt(3 + 6), PicResult::truncated, PicResult::ok, true));
    all.push_back(damaged("cut_in_header", sound15, cutAt(9), PicResult::badHeader, PicResult::ok, true));
    all.push_back(damaged("cut_in_palette", pattern(x68k8), cutAt(13 + 100), PicResult::truncated, PicResult::ok, true));
    PicDamage lastByte;
    lastByte.dropLast = 1;
    all.push_back(damaged("cut_last_byte", sound15, lastByte, PicResult::ok, PicResult::ok, true));
    all.push_back(damaged("cut_in_data", pattern(x68k24), cutAt(static_cast<long>(bytesOf(encodePic(pattern(x68k24))).size() / 2)),
                          PicResult::ok, PicResult::truncated, true));

    // Damaged headers: not "PIC", a wrong byte after the comment, sizes of 0 and of
    // 0x8000 (negative), palette fields wider than 8 bits, depths without a reader.
    PicDamage notPic;
    notPic.id = "PIX";
    all.push_back(damaged("bad_id", sound15, notPic, PicResult::notPic, PicResult::ok, true));
    PicDamage separator;
    separator.separator = 0x01;
    all.push_back(damaged("bad_separator", sound15, separator, PicResult::badHeader, PicResult::ok, true));
    PicPicture noWidth = sound15;
    noWidth.width = 0;
    all.push_back(damaged("width_0", noWidth, {}, PicResult::badHeader, PicResult::ok, true));
    PicPicture negativeHeight = sound15;
    negativeHeight.height = 0x8000;
    negativeHeight.pixels.clear();
    all.push_back(damaged("height_8000", negativeHeight, {}, PicResult::badHeader, PicResult::ok, true));
    const PicKind wide{"m15_4_pal9", 0x000F, 4, 9};
    all.push_back(damaged("palette_9_bits", pattern(wide), {}, PicResult::paletteTooWide, PicResult::ok, true));
    all.push_back(damaged("depth_7", pattern(depth7), {}, PicResult::ok, PicResult::badDepth, true));
    all.push_back(damaged("depth_32", pattern(depth32), {}, PicResult::ok, PicResult::badDepth, true));
    return all;
}

}  // namespace

const std::vector<FixturePicture>& fixturePictures() {
    static const std::vector<FixturePicture> fixtures = makeFixtures();
    return fixtures;
}
