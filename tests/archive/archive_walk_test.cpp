// The container walk on its own: the signatures, the members of our own LZH
// archives (a Shift-JIS name exactly as stored), the limits, a cut archive, a
// nested archive, and the real LZH archives of ../shared/containers/ walked to the
// end of their members in place.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_loader.h"
#include "archive/archive_walk.h"
#include "support/lzh_writer.h"
#include "support/temp_dir.h"

namespace {

// One member as the visitor met it, kept after the walk so that a test can compare the announced
// facts with the bytes that were really read.
struct SeenMember {
    ArchiveMember member;
    std::string bytes;
    bool failed = false;
};

struct Seen {
    std::vector<SeenMember> members;
    // Number of members after which the visitor ends the walk; negative lets it run to the end.
    int stopAfter = -1;
};

// Reads a member to its end in 4096-byte pieces and records it even when a read failed, so a test
// sees a damaged member with the bytes that came before the failure.
bool collect(void* user, const ArchiveMember& member, ByteSource source) {
    Seen& seen = *static_cast<Seen*>(user);
    SeenMember one{member, "", false};
    char buffer[4096];
    for (;;) {
        std::ptrdiff_t got = source.read(source.user, buffer, sizeof buffer);
        // A negative count is a failed read and zero the plain end; both leave the loop, but only
        // the first marks the member.
        if (got < 0) one.failed = true;
        if (got <= 0) {
            break;
        }
        one.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    seen.members.push_back(std::move(one));
    // The count already includes the member just stored: with stopAfter 1 the first call gives
    // false, with 2 the second.
    return seen.stopAfter < 0 || static_cast<int>(seen.members.size()) < seen.stopAfter;
}

// The provider is set on every call because it is shared by the whole program and another test
// sets it to null. The source points into the archive string, which must outlive the walk.
WalkResult walkBytes(const std::string& archive, Seen& seen, const ArchiveLimits& limits = {}) {
    setArchiveProvider(loadArchiveFunctions);
    MemoryBytes bytes{reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), 0};
    return walkArchive(memorySource(bytes), limits, collect, &seen);
}

bool looks(const std::string& head) { return looksLikeArchive(reinterpret_cast<const uint8_t*>(head.data()), head.size()); }

TEST(ArchiveWalk, SignaturesAreTheContainersOnly) {
    // The tar mark sits at offset 257, far behind the other signatures, so the head must hold at
    // least 262 bytes for it to be seen.
    std::string tar(512, '\0');
    tar.replace(257, 5, "ustar");
    // The xz head is given with its length, 6, because a plain literal would end at its zero byte;
    // its split keeps the 7 out of the hex escape. The MSCF head does end there, and is tested as
    // four bytes.
    struct Case {
        std::string head;
        bool archive;
    } cases[] = {
        {lzhArchive({{"A.PIC", "PIC"}}), true}, {"PK\x03\x04rest", true}, {"\x1F\x8B\x08", true},
        {"BZh91AY", true}, {std::string("\xFD" "7zXZ\0", 6), true}, {"7z\xBC\xAF\x27\x1Crest", true},
        {"MSCF\0\0", true}, {tar, true}, {"PIC/MM/", false}, {"PIC\x1A", false}, {"hello", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks(c.head), c.archive) << c.head.substr(0, 8);
}

TEST(ArchiveWalk, LzhMembersComeWithTheirNamesBytesAndDates) {
    const std::string sjis = "CG\\\x83\x5C\x83\x74\x83\x67.PIC";  // CG\ソフト.PIC, the 0x5C a second byte
    Seen seen;
    ASSERT_EQ(walkBytes(lzhArchive({{sjis, "PIC one"}, {"README.DOC", "text"}}), seen), WalkResult::done);
    ASSERT_EQ(seen.members.size(), 2u);
    EXPECT_EQ(seen.members[0].bytes, "PIC one");
    EXPECT_FALSE(seen.members[0].failed);
    // libarchive gives LZH names in UTF-8 (through the C library's CP932), the
    // level-0 '\\' as '/' but not the 0x5C that is the second byte of the katakana.
    EXPECT_TRUE(seen.members[0].member.nameIsUtf8);
    EXPECT_TRUE(seen.members[0].member.regular);
    // Seven is the length of "PIC one": the announced size agrees with the bytes read.
    EXPECT_EQ(seen.members[0].member.size, 7u);
    EXPECT_TRUE(seen.members[0].member.timeKnown);
    EXPECT_EQ(seen.members[0].member.rawName, "CG/\u30BD\u30D5\u30C8.PIC");
    EXPECT_EQ(seen.members[1].member.rawName, "README.DOC");
    EXPECT_EQ(seen.members[1].bytes, "text");
}

TEST(ArchiveWalk, LimitsRefuseBeforeReading) {
    ArchiveLimits small;
    // A.PIC has 101 bytes, one more than allowed, and C.PIC is the third member where two are
    // allowed, so one archive meets both limits.
    small.memberBytes = 100;
    small.members = 2;
    Seen seen;
    EXPECT_EQ(walkBytes(lzhArchive({{"A.PIC", std::string(101, 'x')}, {"B.PIC", "b"}, {"C.PIC", "c"}}), seen, small),
              WalkResult::tooMany);
    ASSERT_EQ(seen.members.size(), 2u);
    // A member over the size limit is still shown to the visitor, but its first read fails and
    // gives no bytes. The walk then goes on to B.PIC; only the count ends it.
    EXPECT_TRUE(seen.members[0].member.tooLarge);
    EXPECT_TRUE(seen.members[0].failed);
    EXPECT_EQ(seen.members[0].bytes, "");
    EXPECT_EQ(seen.members[1].bytes, "b");
}

TEST(ArchiveWalk, CutAndForeignBytes) {
    const std::string whole = lzhArchive({{"A.PIC", std::string(300, 'a')}, {"B.PIC", std::string(300, 'b')}});
    Seen cut;
    // The 200 bytes are taken from the end, so the damage falls on B.PIC and A.PIC must still come
    // whole.
    WalkResult result = walkBytes(whole.substr(0, whole.size() - 200), cut);
    EXPECT_EQ(result, WalkResult::damaged);
    ASSERT_GE(cut.members.size(), 1u);
    EXPECT_EQ(cut.members[0].bytes, std::string(300, 'a'));
    // Whether the cut member reaches the visitor at all is left open; if it does, it must be
    // marked as failed.
    if (cut.members.size() > 1) {
        EXPECT_TRUE(cut.members[1].failed);
    }
    Seen foreign;
    EXPECT_EQ(walkBytes("PIC and then nothing an archive would have", foreign), WalkResult::notArchive);
    EXPECT_TRUE(foreign.members.empty());
}

TEST(ArchiveWalk, AMemberIsWalkedAsAnArchiveInTurn) {
    const std::string inner = lzhArchive({{"IN.PIC", "PIC inner"}});
    const std::string outer = lzhArchive({{"DISK.LZH", inner}});
    setArchiveProvider(loadArchiveFunctions);
    struct Nested {
        std::vector<std::string> names;
        std::string bytes;
    } nested;
    // The lambda captures nothing, so that it can be passed as a plain function; its results
    // travel through the user pointer.
    auto visitOuter = [](void* user, const ArchiveMember& member, ByteSource source) {
        Nested& n = *static_cast<Nested*>(user);
        n.names.push_back(member.rawName);
        PeekedSource peeked;
        // Looking at the head uses up bytes of the member, so the inner walk reads through
        // peekedSource, which has to give them again.
        peekSource(peeked, source);
        if (!looksLikeArchive(peeked.head, peeked.have)) return true;
        Seen seen;
        EXPECT_EQ(walkArchive(peekedSource(peeked), ArchiveLimits{}, collect, &seen), WalkResult::done);
        for (const SeenMember& m : seen.members) {
            n.names.push_back(m.member.rawName);
            n.bytes += m.bytes;
        }
        return true;
    };
    MemoryBytes bytes{reinterpret_cast<const uint8_t*>(outer.data()), outer.size(), 0};
    EXPECT_EQ(walkArchive(memorySource(bytes), ArchiveLimits{}, visitOuter, &nested), WalkResult::done);
    EXPECT_EQ(nested.names, (std::vector<std::string>{"DISK.LZH", "IN.PIC"}));
    EXPECT_EQ(nested.bytes, "PIC inner");
}

// A program without libarchive reads no archive, and says so through the result.
TEST(ArchiveWalk, WithoutLibarchiveNothingIsRead) {
    setArchiveProvider(nullptr);
    EXPECT_EQ(archiveFunctions(), nullptr);
    const std::string archive = lzhArchive({{"A.PIC", "PIC"}});
    MemoryBytes bytes{reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), 0};
    Seen seen;
    // The checks up to the provider's return are EXPECT, not ASSERT: a failure must not leave the
    // test early and the later tests without a provider.
    EXPECT_EQ(walkArchive(memorySource(bytes), ArchiveLimits{}, collect, &seen), WalkResult::unavailable);
    EXPECT_TRUE(seen.members.empty());
    setArchiveProvider(loadArchiveFunctions);
    EXPECT_NE(archiveFunctions(), nullptr);
}

TEST(ArchiveWalk, RealLzhArchivesAreWalkedInPlace) {
    const std::string folder = TOVIX_SOURCE_DIR "/../shared/containers";
    struct Real {
        const char* file;
        const char* member;
    } reals[] = {{"SUIKATA011.LZH", "SUIKATA011.XDF"}, {"X68ZKP004.LZH", "X68ZKP004.XDF"}};
    int walked = 0;
    for (const Real& real : reals) {
        const std::string path = folder + "/" + real.file;
        struct stat before{};
        // A missing archive is passed over; the test counts as skipped only when none was found.
        if (::stat(path.c_str(), &before) != 0) continue;
        const std::string bytes = readFileBytes(path);
        Seen seen;
        ASSERT_EQ(walkBytes(bytes, seen), WalkResult::done) << real.file;
        ASSERT_EQ(seen.members.size(), 1u) << real.file;
        EXPECT_EQ(seen.members[0].member.rawName, real.member);
        // The whole floppy image, decompressed (-lh5-) and its CRC checked by libarchive.
        EXPECT_FALSE(seen.members[0].failed);
        // The first size is what the reads delivered, the second what the archive announced.
        EXPECT_EQ(seen.members[0].bytes.size(), 1261568u);
        EXPECT_EQ(seen.members[0].member.size, 1261568u);
        struct stat after{};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // Time stamp, to the nanosecond, and contents are compared with those taken before the
        // walk, to show that the archive on disk stayed untouched.
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(readFileBytes(path), bytes);
        ++walked;
    }
    if (walked == 0) GTEST_SKIP() << "../shared/containers/ is not there: the real LZH archives are not walked";
}

}  // namespace
