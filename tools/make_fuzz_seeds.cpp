// Writes the seed corpora of the three fuzz targets into a directory:
//
//   DIR/decode/    PIC files of every depth and machine type, small sizes, with
//                  damaged variants (cut short, a bad first length, ID or
//                  separator, palette fields of 9 bits, unusable depths, an
//                  unknown machine)
//   DIR/convert/   the same pictures behind the two option bytes of the
//                  conversion target, one file per format and a spread of
//                  widening, dither, byte order, info file and date settings
//   DIR/cli/       wildcard patterns, names and option strings separated by zero
//                  bytes
//   DIR/archive/   LZH archives of those pictures (Shift-JIS names, a nested
//                  archive, a cut one) behind the byte that says whether the walk
//                  may seek
//   DIR/image/     disk images of those pictures: small DIM, D88 and HDS images of
//                  both file systems (folders, a long Shift-JIS name, a deleted
//                  entry), a whole XDF, and damaged ones (a looping chain, a
//                  folder that holds itself)
//
// Usage: tovix_make_fuzz_seeds DIR
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/disk_image_writer.h"
#include "support/lzh_writer.h"
#include "support/pic_encoder.h"
#include "support/temp_dir.h"

namespace {

// Every colour reader, and depths that have none.
const PicKind kinds[] = {
    {"x68k4", 0x0000, 4, 8},   {"x68k8", 0x0000, 8, 8},   {"x68k12", 0x0000, 12, 8},
    {"x68k15", 0x0000, 15, 8}, {"x68k16", 0x0000, 16, 8}, {"x68k24", 0x0000, 24, 8},
    {"m1_16", 0x0001, 16, 8},  {"m1_8", 0x0001, 8, 8},    {"m1_pairs", 0x0021, 8, 8},
    {"m1_mode1_15", 0x0011, 15, 8}, {"m2_15", 0x0002, 15, 8}, {"m2_4", 0x0002, 4, 8},
    {"m3_15", 0x0003, 15, 8},  {"m3_16", 0x0003, 16, 8},  {"m3_24", 0x0003, 24, 8},
    {"m15_4", 0x000F, 4, 3},   {"m15_8", 0x000F, 8, 6},   {"m15_24", 0x000F, 24, 8},
    {"m7_16", 0x0007, 16, 8},  {"m9_12", 0x0009, 12, 8},
    {"depth0", 0x0000, 0, 8},  {"depth7", 0x0000, 7, 8},  {"depth32", 0x0000, 32, 8},
    {"m15_pal9", 0x000F, 8, 9},
};

// A picture with flat runs, a gradient and repeated rows, so that the encoder
// writes both long lengths, cache hits and chains.
PicPicture makePicture(const PicKind& kind, uint16_t width, uint16_t height, const std::string& comment) {
    PicPicture p = pictureOfKind(kind, width, height);
    p.comment = comment;
    p.aspectX = 2;
    p.aspectY = 1;
    if (kind.depth <= 8 && (kind.typeWord & 0xF) != 1) {
        int entries = 1 << kind.depth;
        int top = (kind.typeWord & 0xF) == 0xF ? (1 << (kind.paletteBits > 8 ? 8 : kind.paletteBits)) - 1 : 31;
        for (int i = 0; i < entries; ++i)
            p.palette.push_back({uint8_t(i * 7 % (top + 1)), uint8_t((top - i) & top), uint8_t(i * 3 % (top + 1)), i % 2 == 1});
    }
    int colours = kind.depth >= 12 ? 6 : kind.depth == 8 ? 40 : 16;
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x) {
            int index = y % 3 == 2 ? (x / 3) % colours : (x * y / 2 + x / 4) % colours;
            uint32_t code;
            if (kind.typeWord == 0x0021) code = pairCode(uint8_t(index), uint8_t(index * 5));
            else if (kind.depth <= 8) code = uint32_t(index);
            else code = colourCode(p, unsigned(index * 5), unsigned(31 - index * 3), unsigned(index * 2), index % 2 == 1);
            p.pixels.push_back(code);
        }
    return p;
}

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Seed> pictureSeeds() {
    struct Size {
        uint16_t width, height;
    };
    const Size sizes[] = {{1, 1}, {7, 3}, {16, 9}, {33, 4}};
    std::vector<Seed> seeds;
    for (const PicKind& kind : kinds) {
        for (const Size& size : sizes) {
            PicPicture picture = makePicture(kind, size.width, size.height, "");
            seeds.push_back({std::string(kind.name) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height),
                             encodePic(picture).bytes});
        }
        PicPicture picture = makePicture(kind, 12, 6, "/MM/XSN/AUseed/MY/XY00040002/:comment");
        const std::string base = std::string(kind.name) + "_12x6";
        seeds.push_back({base + "_mm", encodePic(picture).bytes});
        picture.comment = "/mfged5/00100020rest";
        seeds.push_back({base + "_mfged", encodePic(picture).bytes});
        picture.comment = "";
        std::vector<uint8_t> whole = encodePic(picture).bytes;
        PicDamage cut;
        cut.cutAt = static_cast<long>(whole.size() / 2);
        seeds.push_back({base + "_cut", encodePic(picture, cut).bytes});
        PicDamage header;
        header.cutAt = 9;
        seeds.push_back({base + "_cut_header", encodePic(picture, header).bytes});
        PicDamage length;
        length.firstLength = 50000;
        seeds.push_back({base + "_first_length", encodePic(picture, length).bytes});
        PicDamage id;
        id.id = "PIX";
        seeds.push_back({base + "_bad_id", encodePic(picture, id).bytes});
        PicDamage separator;
        separator.separator = 0x1A;
        seeds.push_back({base + "_bad_separator", encodePic(picture, separator).bytes});
        PicDamage tail;
        tail.dropLast = 3;
        seeds.push_back({base + "_drop_tail", encodePic(picture, tail).bytes});
    }
    return seeds;
}

// The option bytes of the conversion target for each seed (fuzz/fuzz_convert.cpp
// says what they mean): every format once, then widening, dither, byte order, info
// file, comment and date settings.
std::vector<std::vector<uint8_t>> optionBytes() {
    std::vector<std::vector<uint8_t>> options;
    for (uint8_t format = 0; format < 7; ++format) options.push_back({format, 0});
    options.push_back({0x48, 0x03 | 2 << 3 | 1 << 5});  // TIF, Motorola, date, widening 4:3, 16 colours pattern 1
    options.push_back({0x01, 0x01 | 3 << 3 | 2 << 5});  // BMP, widening 2:1, 256 colours pattern 2
    options.push_back({0x12, 0x05 | 2 << 3 | 4 << 5});  // Q0, IPR, widening 6:5, 16 colours pattern 4
    options.push_back({0x23, 0x02 | 1 << 3});           // PMT, keep /MM/, widening 3:2, 8 colours
    options.push_back({0x64, 0x00});                    // PMY, keep /MM/, date
    options.push_back({0x46, 0x00});                    // PNG with the date
    options.push_back({0x26, 0x03 | 3 << 3});           // PNG, keep /MM/, widening 4:3, 256 colours
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const char* sub : {"", "/decode", "/convert", "/cli", "/archive", "/image"}) ::mkdir((dir + sub).c_str(), 0755);

    std::vector<Seed> pictures = pictureSeeds();
    std::vector<std::vector<uint8_t>> options = optionBytes();
    int written = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Seed& seed = pictures[i];
        if (!writeFileBytes(dir + "/decode/" + seed.name + ".pic", seed.bytes)) return 1;
        // Each picture goes with two option sets, so every set meets every kind.
        for (std::size_t k = 0; k < 2; ++k) {
            std::size_t choice = (i + k * 5) % options.size();
            std::vector<uint8_t> bytes = options[choice];
            bytes.insert(bytes.end(), seed.bytes.begin(), seed.bytes.end());
            if (!writeFileBytes(dir + "/convert/" + seed.name + "_opt" + std::to_string(choice), bytes)) return 1;
        }
        written += 3;
    }

    // Pattern, name, then the arguments, all separated by zero bytes.
    const std::vector<std::vector<std::string>> lines = {
        {"*.PIC", "PICTURE.PIC", ".tif", "-x", "a.pic"},
        {"?A*.P?C", "BA.PIC", ".bmp", "-m8p3", "-a3:2", "b"},
        {"*.*", "NOEXT", "-o", "x"},
        {"\x83\x5C*.PIC", "\x83\x5C\x5C.PIC", "-oOUT.TIF", "-98", "-k"},
        {"A?B", "AXB", ".q0", "-ipr", "-d-", "-tm", "*.pic"},
        {"*", "", "-z2", "-mm", "-x5", "-a0x10:0x20"},
        {"DIR\\*.PIC", "DIR\\ONE.PIC", "-i", "-fal", "-?"},
        {"[*]", "[A]", ".pmy", ".djp", ".rgb", ".pmt", "-a300:1"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<uint8_t> bytes;
        for (std::size_t j = 0; j < lines[i].size(); ++j) {
            if (j > 0) bytes.push_back(0);
            bytes.insert(bytes.end(), lines[i][j].begin(), lines[i][j].end());
        }
        if (!writeFileBytes(dir + "/cli/line" + std::to_string(i), bytes)) return 1;
        ++written;
    }
    // Archives of a few pictures each, read as a stream and with seeks.
    for (std::size_t i = 0; i + 2 < pictures.size() && i < 24; i += 3) {
        auto text = [&](std::size_t k) { return std::string(pictures[k].bytes.begin(), pictures[k].bytes.end()); };
        std::string lzh = lzhArchive({{"CG\\\x83\x5C" + std::to_string(i) + ".PIC", text(i)},
                                      {"readme.doc", "text"},
                                      {"INNER.LZH", lzhArchive({{"IN.PIC", text(i + 1)}})},
                                      {"last.pic", text(i + 2)}});
        for (const char* mode : {"\x00", "\x01"}) {
            std::string name = dir + "/archive/lzh" + std::to_string(i) + (mode[0] ? "_seek" : "_stream");
            if (!writeFileBytes(name, std::string(1, mode[0]) + lzh)) return 1;
            if (!writeFileBytes(name + "_cut", std::string(1, mode[0]) + lzh.substr(0, lzh.size() * 2 / 3))) return 1;
            written += 2;
        }
    }
    // Disk images, small where the format lets them be.
    auto text = [&](std::size_t k) { return std::string(pictures[k].bytes.begin(), pictures[k].bytes.end()); };
    const std::vector<DiskFile> files{{"GONE.PIC", text(0), 0x2A43, 0x20A3, true},
                                      {"CG/\x83\x5C\x83\x74\x83\x67\x83\x45\x83\x46\x83\x41\x96\xBC\x91\x4F.PIC", text(1)},
                                      {"CG/SUB/B.PIC", text(2)},
                                      {"README.DOC", "text"}};
    for (FsKind kind : {FsKind::human68k, FsKind::msdos}) {
        const std::string k = kind == FsKind::human68k ? "human68k" : "msdos";
        FatVolumeImage small = fatVolume(kind, files, smallGeometry());
        FatGeometry partition = smallGeometry();
        partition.media = 0xF7;
        FatVolumeImage looped = small;
        setFatEntry(looped, looped.firstCluster["CG/SUB/B.PIC"], looped.firstCluster["CG/SUB/B.PIC"]);
        setEntryField(looped, "CG/SUB", 0x1A, 2, looped.firstCluster["CG"]);
        const std::pair<std::string, std::string> images[] = {
            {"dim_" + k, dimImage(small)},
            {"d88_" + k, d88Image(small)},
            {"hds_" + k, hdsImage(fatVolume(kind, files, partition))},
            {"damaged_dim_" + k, dimImage(looped)},
        };
        for (const auto& [name, bytes] : images) {
            if (!writeFileBytes(dir + "/image/" + name, bytes)) return 1;
            ++written;
        }
    }
    if (!writeFileBytes(dir + "/image/xdf_human68k", xdfImage(fatVolume(FsKind::human68k, files)))) return 1;
    ++written;
    std::printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
