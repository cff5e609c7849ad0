// Writes the encoder pictures of the golden list (tools/make_golden.sh) into a
// directory, one NAME.pic each: every machine type and depth the decoder reads,
// odd widths and width 1, the sizes that give machine 1 its 1:2 and 2:1 pixels,
// machine 15 with position, aspect and palette width, the /MM/ and /mfged5/
// comments, palette pictures without a palette, and files cut short or damaged so
// that they end in each of the ways the program knows. The pictures are the same
// bytes every run; the list pins what the program makes of them.
//
// Usage: tovix_make_golden_pictures DIR
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/pattern_picture.h"
#include "support/pic_encoder.h"
#include "support/temp_dir.h"

namespace {

// The kinds by machine and depth (tests/support/pattern_picture.h); their names
// become the pictures' names.
using namespace pickind;

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::string sizeName(const PicKind& kind, uint16_t width, uint16_t height) {
    return std::string(kind.name) + "_" + std::to_string(width) + "x" + std::to_string(height);
}

// A sound picture named by its kind and size.
Entry plain(const PicKind& kind, uint16_t width, uint16_t height) {
    return {sizeName(kind, width, height), encodePic(patternPicture(kind, width, height)).bytes};
}

// Machine 15 with its position words and aspect bytes.
Entry placed(const PicKind& kind, uint16_t width, uint16_t height, uint16_t posX, uint16_t posY, uint8_t aspectX,
             uint8_t aspectY) {
    PicPicture picture = patternPicture(kind, width, height);
    picture.posX = posX;
    picture.posY = posY;
    picture.aspectX = aspectX;
    picture.aspectY = aspectY;
    return {sizeName(kind, width, height) + "_at" + std::to_string(posX) + "_" + std::to_string(posY) + "_a" +
                std::to_string(aspectX) + "_" + std::to_string(aspectY),
            encodePic(picture).bytes};
}

Entry commented(const std::string& name, const PicKind& kind, uint16_t width, uint16_t height,
                const std::string& comment) {
    PicPicture picture = patternPicture(kind, width, height);
    picture.comment = comment;
    return {name, encodePic(picture).bytes};
}

Entry damaged(const std::string& name, const PicKind& kind, uint16_t width, uint16_t height, const PicDamage& damage) {
    return {name, encodePic(patternPicture(kind, width, height), damage).bytes};
}

std::vector<Entry> goldenPictures() {
    std::vector<Entry> entries;

    // Machine 0: palette pictures at 4 bits (1:1) and 8 bits, direct colour at the
    // other depths (13:9), with odd widths and width 1.
    for (const PicKind* kind : {&x68k4, &x68k8, &x68k12, &x68k15, &x68k16, &x68k24})
        entries.push_back(plain(*kind, 24, 10));
    entries.push_back(plain(x68k4, 13, 5));
    entries.push_back(plain(x68k4, 1, 4));
    entries.push_back(plain(x68k8, 13, 5));
    entries.push_back(plain(x68k15, 13, 5));
    entries.push_back(plain(x68k15, 1, 3));
    entries.push_back(plain(x68k24, 7, 3));
    entries.push_back(plain(x68k24, 1, 1));

    // Machine 1: 16 bits with 640x400 (pixels 1:2) and 320x400 (2:1) beside a small
    // one; 8 bits without a palette (a grey ramp); mode 2, two 256-colour pixels per
    // code, also odd and one code wide; mode 1.
    entries.push_back(plain(m1_16, 24, 10));
    entries.push_back(plain(m1_16, 640, 400));
    entries.push_back(plain(m1_16, 320, 400));
    entries.push_back(plain(m1_8, 16, 6));
    entries.push_back(plain(m1_pairs, 12, 5));
    entries.push_back(plain(m1_pairs, 7, 3));
    entries.push_back(plain(m1_pairs, 1, 2));
    entries.push_back(plain(m1_mode1_15, 16, 6));

    // Machines 2 and 3 at every direct depth; machine 2 at 4 bits has no palette.
    for (const PicKind* kind : {&m2_12, &m2_15, &m2_16, &m2_24, &m3_12, &m3_15, &m3_16, &m3_24})
        entries.push_back(plain(*kind, 16, 6));
    entries.push_back(plain(m3_16, 9, 4));
    entries.push_back(plain(m2_4, 16, 6));

    // Machine 15: position, aspect and palette width in the header; aspect 0 reads
    // as 1:1 and position 0xFFFF as 0.
    entries.push_back(placed(m15_4, 16, 6, 10, 20, 2, 1));
    entries.push_back(placed(m15_8, 15, 7, 300, 5, 1, 2));
    entries.push_back(placed(m15_8_full, 16, 6, 0, 0, 1, 1));
    entries.push_back(placed(m15_12, 16, 6, 1, 2, 3, 2));
    entries.push_back(placed(m15_15, 16, 6, 0xFFFF, 0xFFFF, 0, 5));
    entries.push_back(placed(m15_16, 11, 5, 640, 400, 13, 9));
    entries.push_back(placed(m15_24, 16, 6, 7, 9, 1, 1));

    // Comments: /MM/ with the author, the aspect keys and a position, and the
    // Shift-JIS text "テスト"; /mfged5/ with its position.
    entries.push_back(commented("mm_xsn", m2_15, 16, 6, mmComment({"AUtovix", "XSN", "XY00120034"}, "\x83\x65\x83\x58\x83\x67")));
    entries.push_back(commented("mm_xss", x68k15, 16, 6, mmComment({"AUsomeone", "XSS"}, "square pixels")));
    entries.push_back(commented("mm_xsn_xfl_my", m3_24, 16, 6, mmComment({"XSN", "XFL", "MY", "AUan author name longer than eighteen"}, "wide")));
    entries.push_back(commented("mm_bare", x68k8, 12, 4, mmComment({}, "no keys")));
    entries.push_back(commented("mfged", x68k24, 16, 6, mfgedComment(100, 200, "mfged picture")));
    entries.push_back(commented("mfged_short", x68k15, 8, 3, "/mfged5/0012"));

    // Files that end early or are damaged. Short by a byte, the data ends inside the
    // last run: the first overrun's zeros finish the picture. Cut in the middle, it
    // runs out a second time and the run ends. Cut in the header, a wrong ID, a
    // first length above 1, palette fields of 9 bits and depths without a reader.
    PicDamage shortByOne;
    shortByOne.dropLast = 1;
    entries.push_back(damaged("cut_last_byte", x68k15, 24, 10, shortByOne));
    PicDamage middle;
    middle.cutAt = static_cast<long>(encodePic(patternPicture(x68k24, 24, 10)).bytes.size() / 2);
    entries.push_back(damaged("cut_middle", x68k24, 24, 10, middle));
    PicDamage header;
    header.cutAt = 9;
    entries.push_back(damaged("cut_header", x68k15, 24, 10, header));
    PicDamage id;
    id.id = "PIX";
    entries.push_back(damaged("bad_id", x68k15, 24, 10, id));
    PicDamage length;
    length.firstLength = 30;
    entries.push_back(damaged("first_length", x68k15, 24, 10, length));
    entries.push_back(plain(m15_pal9, 8, 4));
    entries.push_back(plain(m7_16, 8, 4));
    entries.push_back(plain(depth7, 8, 4));
    entries.push_back(plain(depth32, 8, 4));
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    std::vector<Entry> entries = goldenPictures();
    for (const Entry& entry : entries) {
        if (!writeFileBytes(dir + "/" + entry.name + ".pic", entry.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s.pic\n", dir.c_str(), entry.name.c_str());
            return 1;
        }
    }
    std::printf("%zu pictures in %s\n", entries.size(), dir.c_str());
    return 0;
}
