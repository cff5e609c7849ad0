// Archives as inputs, end to end with the built program: LZH archives of our own,
// ZIP (Shift-JIS names without the UTF-8 flag, and UTF-8 names), tar.gz and 7z made
// by bsdtar; each member converted as its extracted file is; Shift-JIS names in the
// C, English and Japanese locales; a member pattern; -i; hostile members and
// archives; the archives left as they were.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/lzh_writer.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::string picture(unsigned seed) {
    PicPicture p;
    p.depth = 15;
    p.width = 8;
    p.height = 4;
    p.comment = "/MM/AUme/:sample";
    for (int i = 0; i < 32; ++i) p.pixels.push_back(colourCode(p, unsigned(i * 3 + seed) % 32, 3, unsigned(i % 5)));
    return bytesOf(encodePic(p));
}

const char* const kSjisName = "\x83\x5C\x83\x74\x83\x67";  // ソフト, its first 0x5C a second byte
const char* const kUtf8Name = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";

bool haveBsdtar() { return std::system("command -v bsdtar >/dev/null 2>&1") == 0; }

// Runs a shell command in the directory; its status.
int shell(const std::string& directory, const std::string& command) {
    return std::system(("cd '" + directory + "' && " + command + " >/dev/null 2>&1").c_str());
}

// A ZIP archive of stored or deflated members whose local headers say their sizes,
// as old archivers wrote them.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& members, bool deflated) {
    std::string out, central;
    auto put16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); };
    auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); };
    for (const auto& [name, bytes] : members) {
        std::string data = bytes;
        if (deflated) {
            uLongf size = compressBound(static_cast<uLong>(bytes.size()));
            std::string packed(size, '\0');
            z_stream z{};
            deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            z.avail_in = static_cast<uInt>(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
            data = packed;
        }
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        std::string fields;
        put16(fields, 20);
        put16(fields, 0);  // no flags: no UTF-8 name, sizes here
        put16(fields, deflated ? 8 : 0);
        put16(fields, 0x20A3);
        put16(fields, 0x2A43);
        put32(fields, crc);
        put32(fields, static_cast<uint32_t>(data.size()));
        put32(fields, static_cast<uint32_t>(bytes.size()));
        put16(fields, static_cast<uint32_t>(name.size()));
        put16(fields, 0);
        const uint32_t offset = static_cast<uint32_t>(out.size());
        out += "PK\x03\x04" + fields + name + data;
        central += "PK\x01\x02";
        put16(central, 20);
        central += fields;
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += central;
    out += "PK\x05\x06";
    put32(out, 0);
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

struct Stamp {
    std::string bytes;
    long seconds = 0, nanoseconds = 0;
};

Stamp stampOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return Stamp{readFileBytes(path), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

void expectUnchanged(const Stamp& before, const std::string& path) {
    Stamp after = stampOf(path);
    EXPECT_EQ(after.bytes, before.bytes) << path;
    EXPECT_EQ(after.seconds, before.seconds) << path;
    EXPECT_EQ(after.nanoseconds, before.nanoseconds) << path;
}

// The tree the archives hold: two pictures, a text and a ".pic" that is none.
void writeTree(const TempDir& dir, const std::string& folder) {
    ::mkdir(dir.file(folder).c_str(), 0755);
    ::mkdir(dir.file(folder + "/cg").c_str(), 0755);
    dir.write(folder + "/cg/title.pic", picture(1));
    dir.write(folder + "/top.pic", picture(2));
    dir.write(folder + "/readme.txt", "hello\n");
    dir.write(folder + "/fake.pic", "not a picture at all");
    for (const char* name : {"/cg/title.pic", "/top.pic", "/readme.txt", "/fake.pic"})
        setFileLocalTime(dir.file(folder + name), 2001, 2, 3, 4, 5, 6);
}

// The output of converting the extracted file (in the C locale).
std::string plainConversion(const std::string& relative, const std::string& bytes) {
    TempDir dir;
    ::mkdir(dir.file("cg").c_str(), 0755);
    dir.write(relative, bytes);
    setFileLocalTime(dir.file(relative), 2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(runTovixBinary({".png", relative}, dir.path()).status, 0);
    const std::string stem = relative.substr(0, relative.rfind('.') + 1);
    std::string output = stem + "PNG";
    for (char& c : output)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    output.replace(0, stem.find('/') + 1, relative.substr(0, stem.find('/') + 1));  // the folder as it was
    EXPECT_TRUE(dir.exists(output)) << output;
    return dir.read(output);
}

TEST(ArchiveCli, EachFormatsMembersConvertAsTheirExtractedFiles) {
    TempDir dir;
    writeTree(dir, "tree");
    std::vector<std::string> archives{"GAMES.LZH"};
    dir.write("GAMES.LZH", lzhArchive({{"CG\\title.pic", picture(1)}, {"top.pic", picture(2)},
                                      {"readme.txt", "hello\n"}, {"fake.pic", "not a picture at all"}}));
    if (haveBsdtar()) {
        ASSERT_EQ(shell(dir.file("tree"), "bsdtar --format zip -cf ../plain.zip cg top.pic readme.txt fake.pic"), 0);
        ASSERT_EQ(shell(dir.file("tree"), "bsdtar -czf ../pics.tar.gz cg top.pic readme.txt fake.pic"), 0);
        ASSERT_EQ(shell(dir.file("tree"), "bsdtar --format 7zip -cf ../disk.1.7z cg top.pic readme.txt fake.pic"), 0);
        archives.insert(archives.end(), {"plain.zip", "pics.tar.gz", "disk.1.7z"});
    } else {
        std::printf("bsdtar (libarchive-tools) is not installed: the ZIP, tar.gz and 7z archives are not made\n");
    }
    const std::string title = plainConversion("cg/title.pic", picture(1));
    const std::string top = plainConversion("top.pic", picture(2));
    // The C locale shows and writes names as the DOS program did, in capitals.
    const std::vector<std::string> folders{"GAMES", "PLAIN", "PICS", "DISK.1"};
    for (std::size_t i = 0; i < archives.size(); ++i) {
        SCOPED_TRACE(archives[i]);
        const Stamp before = stampOf(dir.file(archives[i]));
        ProgramResult run = runTovixBinary({".png", archives[i]}, dir.path());
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(dir.read(folders[i] + "/CG/TITLE.PNG"), title);
        EXPECT_EQ(dir.read(folders[i] + "/TOP.PNG"), top);
        EXPECT_FALSE(dir.exists(folders[i] + "/FAKE.PNG"));
        EXPECT_NE(run.output.find("!/TOP.PIC -> " + folders[i] + "\\TOP.PNG"), std::string::npos) << run.output;
        expectUnchanged(before, dir.file(archives[i]));
    }
    // Under --output-dir, in the archive's folder there.
    ProgramResult run = runTovixBinary({".png", "--output-dir=out", "GAMES.LZH"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(dir.read("out/GAMES/TOP.PNG"), top);
}

TEST(ArchiveCli, ShiftJisNamesInEveryLocale) {
    TempDir dir;
    const std::string sjis = std::string(kSjisName) + ".pic";
    dir.write("A.LZH", lzhArchive({{"CG\\" + sjis, picture(3)}}));
    dir.write("B.ZIP", zipArchive({{"cg/" + sjis, picture(3)}}, false));
    bool madeByBsdtar = false;
    if (haveBsdtar()) {
        ::mkdir(dir.file("t").c_str(), 0755);
        ::mkdir(dir.file("t/cg").c_str(), 0755);
        dir.write("t/cg/" + std::string(kUtf8Name) + ".pic", picture(3));
        setFileLocalTime(dir.file("t/cg/" + std::string(kUtf8Name) + ".pic"), 2001, 2, 3, 4, 5, 6);
        // Written from a UTF-8 name: the archive holds its CP932 bytes and no UTF-8 flag.
        madeByBsdtar = shell(dir.file("t"), "LC_ALL=C.UTF-8 bsdtar --format zip --options zip:hdrcharset=CP932 -cf ../C.ZIP cg") == 0;
        EXPECT_TRUE(madeByBsdtar);
        EXPECT_NE(readFileBytes(dir.file("C.ZIP")).find(sjis), std::string::npos);
        EXPECT_EQ(shell(dir.file("t"), "LC_ALL=C.UTF-8 bsdtar --format zip -cf ../D.ZIP cg"), 0);  // UTF-8 names
    }
    const std::string expected = plainConversion("cg/top.pic", picture(3));
    struct Case {
        const char* locale;
        std::string name;  // the output's file name as the locale writes it
        std::string shown; // the member as the conversion line shows it
    } cases[] = {
        {"C", std::string(kSjisName) + ".PNG", "CG/" + std::string(kSjisName) + ".PIC"},
        {"en_US.UTF-8", std::string(kUtf8Name) + ".png", "cg/" + std::string(kUtf8Name) + ".pic"},
        {"ja_JP.UTF-8", std::string(kUtf8Name) + ".png", "cg/" + std::string(kUtf8Name) + ".pic"},
    };
    for (const Case& c : cases) {
        for (const char* archive : {"A.LZH", "B.ZIP", "C.ZIP", "D.ZIP"}) {
            if (!dir.exists(archive)) continue;
            SCOPED_TRACE(std::string(c.locale) + " " + archive);
            RunSettings settings;
            settings.env = {std::string("LC_ALL=") + c.locale};
            // A folder of another locale's run would be found again, whatever its case.
            std::filesystem::remove_all(dir.file(std::string(archive).substr(0, 1)));
            ProgramResult run = runTovixBinary({".png", archive}, dir.path(), settings);
            EXPECT_EQ(run.status, 0) << run.errors;
            const bool capitals = archive[0] == 'A' || std::string(c.locale) == "C";
            std::string folder = std::string(archive).substr(0, 1) + (capitals ? "/CG/" : "/cg/");
            EXPECT_EQ(dir.read(folder + c.name), expected);
            std::string shown = c.shown;
            if (archive[0] == 'A') shown.replace(0, 2, "CG");
            std::string line = std::string(archive) + "!/" + shown;
            EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
        }
    }
}

TEST(ArchiveCli, MemberPatternAndHeaderListing) {
    TempDir dir;
    dir.write("A.LZH", lzhArchive({{"cg\\one.pic", picture(4)}, {"cg\\two.pic", picture(5)}, {"top.pic", picture(6)},
                                  {"cg\\fake.pic", "nothing"}}));
    ProgramResult run = runTovixBinary({".png", "A.LZH!/cg/*.pic"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(dir.exists("A/CG/ONE.PNG"));
    EXPECT_TRUE(dir.exists("A/CG/TWO.PNG"));
    EXPECT_FALSE(dir.exists("A/TOP.PNG"));
    // A pattern that takes no PIC member fails.
    run = runTovixBinary({".png", "A.LZH!/nothing*"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // A path that exists as written is that file, not a member.
    ::mkdir(dir.file("B.LZH!").c_str(), 0755);
    dir.write("B.LZH!/x.pic", picture(7));
    run = runTovixBinary({".png", "B.LZH!/x.pic"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(dir.exists("B.LZH!/X.PNG"));
    // -i: every PIC member with its header, nothing written.
    TempDir listing;
    listing.write("A.LZH", dir.read("A.LZH"));
    run = runTovixBinary({"-i", "A.LZH"}, listing.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    for (const char* name : {"A.LZH!/CG/ONE.PIC\n", "A.LZH!/CG/TWO.PIC\n", "A.LZH!/TOP.PIC\n"})
        EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("fake"), std::string::npos);
    EXPECT_NE(run.output.find("8*4"), std::string::npos) << run.output;
    EXPECT_EQ(listing.list(), std::vector<std::string>{"A.LZH"});
}

TEST(ArchiveCli, HostileMembersAndArchives) {
    const std::string good = picture(8);
    std::string cutZip = zipArchive({{"a.pic", picture(9)}, {"b.pic", std::string(picture(10)) + std::string(4000, 'x')}}, false);
    cutZip.resize(cutZip.size() - 3000);
    std::string bomb(80u << 20, '\0');
    bomb.replace(0, 3, "PIC");
    struct Case {
        const char* what;
        std::string archive;   // the bytes of A.ZIP (a ZIP or an LZH: the name does not matter)
        int status;
        const char* message;   // in the errors
        const char* converted; // an output that must be there, or nullptr
    } cases[] = {
        {"a parent path", lzhArchive({{"..\\x.pic", good}, {"ok.pic", good}}), 1, "leaves", "A/ok.png"},
        {"a parent path inside", zipArchive({{"cg/../../x.pic", good}, {"ok.pic", good}}, false), 1, "leaves", "A/ok.png"},
        {"an absolute path", zipArchive({{"/tmp/x.pic", good}, {"ok.pic", good}}, false), 1, "leaves", "A/ok.png"},
        {"a zip bomb", zipArchive({{"big.pic", bomb}, {"ok.pic", good}}, true), 1, "too large", "A/ok.png"},
        {"a cut archive", cutZip, 1, "cut short", "A/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ::mkdir(dir.file("in").c_str(), 0755);
        dir.write("in/A.ZIP", c.archive);
        const Stamp before = stampOf(dir.file("in/A.ZIP"));
        RunSettings settings;
        settings.env = {"LC_ALL=en_US.UTF-8"};
        ProgramResult run = runTovixBinary({".png", "A.ZIP"}, dir.file("in"), settings);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        if (c.converted != nullptr) {
            EXPECT_TRUE(dir.exists(std::string("in/") + c.converted)) << run.errors;
        }
        EXPECT_EQ(dir.list(), std::vector<std::string>{"in"});
        EXPECT_FALSE(dir.exists("in/x.png"));
        EXPECT_FALSE(dir.exists("in/A/big.png"));
        expectUnchanged(before, dir.file("in/A.ZIP"));
    }
    // A symbolic link member is neither followed nor made.
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed: no symbolic link member";
    TempDir dir;
    dir.write("outside.pic", good);
    ::mkdir(dir.file("t").c_str(), 0755);
    ASSERT_EQ(::symlink("../outside.pic", dir.file("t/link.pic").c_str()), 0);
    dir.write("t/ok.pic", good);
    ASSERT_EQ(shell(dir.file("t"), "bsdtar -cf ../L.tar link.pic ok.pic"), 0);
    ProgramResult run = runTovixBinary({".png", "L.tar"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(dir.exists("L/OK.PNG"));
    EXPECT_FALSE(dir.exists("L/LINK.PNG"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"L", "L.tar", "outside.pic", "t"}));
}

// --jobs: the archives are converted in their turn among the other pictures, with
// what one at a time prints and writes.
TEST(ArchiveCli, JobsGiveWhatOneAtATimeGives) {
    std::string outputs[2];
    std::string printed[2];
    for (int jobs = 0; jobs < 2; ++jobs) {
        TempDir dir;
        dir.write("A.LZH", lzhArchive({{"cg\\one.pic", picture(11)}, {"two.pic", picture(12)}}));
        dir.write("P.PIC", picture(13));
        dir.write("B.ZIP", zipArchive({{"three.pic", picture(14)}}, false));
        dir.write("Q.PIC", picture(15));
        std::vector<std::string> args{".png", "A.LZH", "P.PIC", "B.ZIP", "Q.PIC"};
        if (jobs == 1) args.push_back("--jobs=3");
        ProgramResult run = runTovixBinary(args, dir.path());
        EXPECT_EQ(run.status, 0) << run.errors;
        printed[jobs] = run.output;
        for (const char* name : {"A/CG/ONE.PNG", "A/TWO.PNG", "P.PNG", "B/THREE.PNG", "Q.PNG"})
            outputs[jobs] += dir.read(name) + "|";
    }
    EXPECT_EQ(printed[1], printed[0]);
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_NE(printed[0].find("B.ZIP!/THREE.PIC -> B\\THREE.PNG"), std::string::npos) << printed[0];
}

}  // namespace
