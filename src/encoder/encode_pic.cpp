// The PIC file as a whole: header words, the comment with its keys, the palette in
// the machine's form, and the picture data.
#include "encoder/encode_pic.h"

#include <cstdio>
#include <numeric>

#include "encoder/bit_writer.h"
#include "pic/pic_open.h"

namespace {

constexpr int kMaxSide = 16383;            // the decoder's limit for lines and pixels a line

// Divides both sides by their common divisor. gcd(0, 0) is 0, so the test on g also keeps a 0:0
// pair from dividing by zero.
void reduce(int& m, int& n) {
    int g = std::gcd(m, n);
    if (g > 1) {
        m /= g;
        n /= g;
    }
}

// Takes its numbers by value, so the caller's stay unreduced: 26:18 equals 13:9 here but is still
// 26:18 afterwards.
bool sameAspect(int m1, int n1, int m2, int n2) {
    reduce(m1, n1);
    reduce(m2, n2);
    return m1 == m2 && n1 == n2;
}

// The X68000 aspect keys that give the aspect, after the depth's own (no keys); false
// when none do. The keys set 13:9 (XSN), 32:25 (XSN with XFL) or 1:1 (XSS), and MY
// doubles the height.
bool x68kAspectKeys(int depth, int m, int n, std::string& keys) {
    int ownM, ownN;
    defaultAspect(PicMachine::x68k, depth, ownM, ownN);
    // True with nothing appended: 1:1 at depth 4 needs no key, while the same 1:1 at depth 8 falls
    // through to the table and gives "XSS/".
    if (sameAspect(m, n, ownM, ownN)) return true;
    struct Choice {
        int m, n;
        const char* keys;
    };
    static constexpr Choice choices[] = {
        {13, 9, "XSN/"}, {32, 25, "XSN/XFL/"}, {1, 1, "XSS/"},
        {13, 18, "XSN/MY/"}, {32, 50, "XSN/XFL/MY/"}, {1, 2, "XSS/MY/"},
    };
    // The ratios in the table are all different in lowest terms, so at most one entry matches and
    // their order does not matter. The keys go after whatever the caller has already collected.
    for (const Choice& choice : choices) {
        if (!sameAspect(m, n, choice.m, choice.n)) continue;
        keys += choice.keys;
        return true;
    }
    return false;
}

// Works byte by byte even on Shift-JIS: the second byte of a double-byte character is 0x40 or
// more, so it cannot be mistaken for '/', 0x1A or zero.
bool hasByte(const std::string& text, char a, char b, char c = '\0') {
    for (char ch : text)
        if (ch == a || ch == b || ch == c) return true;
    return false;
}

// rfind with position 0 can only match at the very start, so the rest of a long text is not
// searched.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The palette in the file: machine 0 as G5 R5 B5 and the intensity bit, the generic
// machine as three fields of paletteBits bits, green first.
void putPalette(const EncoderPicture& picture, PicBitStream& out) {
    // The full 2^depth entries are written however few colours the picture has: 16 at depth 4, 256
    // at depth 8.
    std::size_t entries = std::size_t{1} << picture.depth;
    for (std::size_t i = 0; i < entries; ++i) {
        PicPaletteColour c = i < picture.palette.size() ? picture.palette[i] : PicPaletteColour{};
        if (picture.machine == PicMachine::x68k) {
            out.put(c.green >> 3, 5);
            out.put(c.red >> 3, 5);
            out.put(c.blue >> 3, 5);
            // One bit serves all three components, so red's bit 2 stands for green's and blue's
            // too. A red of 0xFC gives 31 and a set bit, 0xF8 gives 31 and a clear one.
            out.put((c.red & 4) != 0 ? 1 : 0, 1);
        } else {
            // Keeps the top bits of each component: with 5 palette bits the shift is 3 and 255
            // becomes 31. encodePic has checked for 1 to 8 bits, so the shift stays within 0 to 7.
            int shift = 8 - picture.paletteBits;
            out.put(static_cast<uint32_t>(c.green >> shift), picture.paletteBits);
            out.put(static_cast<uint32_t>(c.red >> shift), picture.paletteBits);
            out.put(static_cast<uint32_t>(c.blue >> shift), picture.paletteBits);
        }
    }
}

}  // namespace

// encodePic asks this before anything else uses the depth, so later shifts and field widths see
// only the six listed values.
bool machineHoldsDepth(PicMachine machine, int depth) {
    switch (depth) {
        case 4:
        case 8:
        case 15:
        case 16: return true;
        case 12:
        case 24: return machine == PicMachine::generic;
        default: return false;
    }
}

void defaultAspect(PicMachine machine, int depth, int& aspectX, int& aspectY) {
    // The generic header carries the aspect: 1:1 when nothing else is asked for.
    bool generic = machine == PicMachine::generic;
    aspectX = generic ? 1 : machine0AspectX(depth);
    aspectY = generic ? 1 : machine0AspectY(depth);
}

// Checks each part before joining them. The early refusals leave the comment empty; commentTooLong
// is found only after joining, so the overlong text is still there.
EncodeProblem composeComment(PicMachine machine, int depth, const PicMetadata& metadata, std::string& comment) {
    comment.clear();
    if (hasByte(metadata.comment, '\x1A', '\0')) return EncodeProblem::commentBadCharacter;
    if (metadata.author.size() > kAuthorCapacity) return EncodeProblem::authorTooLong;
    if (hasByte(metadata.author, '/', '\x1A', '\0')) return EncodeProblem::authorBadCharacter;
    if (metadata.posX < 0 || metadata.posY < 0) return EncodeProblem::positionTooLarge;

    std::string keys;
    if (!metadata.author.empty()) keys += "AU" + metadata.author + "/";
    if (machine == PicMachine::x68k) {
        // Four digits a coordinate is what keeps the XY key at a fixed width: 12 and 340 become
        // "XY00120340/".
        if (metadata.posX > 9999 || metadata.posY > 9999) return EncodeProblem::positionTooLarge;
        if (metadata.posX != 0 || metadata.posY != 0) {
            char xy[32];
            std::snprintf(xy, sizeof xy, "XY%04d%04d/", metadata.posX, metadata.posY);
            keys += xy;
        }
        if (metadata.hasAspect && !x68kAspectKeys(depth, metadata.aspectX, metadata.aspectY, keys))
            return EncodeProblem::aspectNotOnMachine;
    } else {
        if (metadata.posX > 32767 || metadata.posY > 32767) return EncodeProblem::positionTooLarge;
        if (metadata.hasAspect) {
            int m = metadata.aspectX, n = metadata.aspectY;
            if (m <= 0 || n <= 0) return EncodeProblem::aspectTooLarge;
            // Reduced before the range test, so 512:256 passes as 2:1. These are local copies;
            // encodePic reduces again when it writes the bytes.
            reduce(m, n);
            if (m > 255 || n > 255) return EncodeProblem::aspectTooLarge;
        }
    }
    bool looksLikeHeader = startsWith(metadata.comment, "/MM/") || startsWith(metadata.comment, "/mfged5/");
    // A comment "/MM/x" without other keys becomes "/MM/:/MM/x". The added bytes count towards the
    // capacity tested below.
    if (!keys.empty() || looksLikeHeader) comment = "/MM/" + keys + ":";
    comment += metadata.comment;
    if (comment.size() > kCommentCapacity) return EncodeProblem::commentTooLong;
    return EncodeProblem::none;
}

// Every refusal comes before the first byte is written, and the result is assigned only at the
// end, so a failed call leaves the file empty.
EncodeProblem encodePic(const EncoderPicture& picture, const PicMetadata& metadata, std::vector<uint8_t>& file,
                        PictureDataStats* stats) {
    file.clear();
    if (!machineHoldsDepth(picture.machine, picture.depth)) return EncodeProblem::depthNotOnMachine;
    if (picture.width < 1 || picture.height < 1 || picture.width > kMaxSide || picture.height > kMaxSide)
        return EncodeProblem::badSize;
    // writePictureData gets a bare pointer and reads width * height codes from it, so the count
    // has to match here.
    if (picture.codes.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return EncodeProblem::badSize;
    if (picture.machine == PicMachine::generic && picture.depth <= 8 &&
        (picture.paletteBits < 1 || picture.paletteBits > 8))
        return EncodeProblem::depthNotOnMachine;
    std::string comment;
    EncodeProblem problem = composeComment(picture.machine, picture.depth, metadata, comment);
    if (problem != EncodeProblem::none) return problem;

    PicBitStream out;
    for (char c : std::string("PIC") + comment) out.putByte(static_cast<uint8_t>(c));
    out.putByte(0x1A);
    out.putByte(0x00);
    bool generic = picture.machine == PicMachine::generic;
    out.putWord(generic ? 0x000F : 0x0000);                   // type word: machine, mode 0
    out.putWord(static_cast<uint16_t>(picture.depth));
    out.putWord(static_cast<uint16_t>(picture.width));
    out.putWord(static_cast<uint16_t>(picture.height));
    if (generic) {
        // composeComment has already accepted this aspect, so after reducing, both numbers fit in
        // a byte.
        int m = metadata.hasAspect ? metadata.aspectX : 1;
        int n = metadata.hasAspect ? metadata.aspectY : 1;
        reduce(m, n);
        out.putWord(static_cast<uint16_t>(metadata.posX));    // position X, Y
        out.putWord(static_cast<uint16_t>(metadata.posY));
        out.putByte(static_cast<uint8_t>(m));                 // aspect X, Y
        out.putByte(static_cast<uint8_t>(n));
        if (picture.depth <= 8) out.putByte(static_cast<uint8_t>(picture.paletteBits));
    }
    if (picture.depth <= 8) putPalette(picture, out);

    PictureDataInput data;
    data.width = picture.width;
    data.height = picture.height;
    data.codes = picture.codes.data();
    data.codeBits = picture.depth;
    // Palette indices are written directly: a cache hit takes 8 bits, no fewer than an index at
    // depth 8 and twice one at depth 4.
    data.cached = picture.depth > 8;
    writePictureData(data, out, stats);
    file = out.finish();
    return EncodeProblem::none;
}
