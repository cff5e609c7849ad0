// The container walk: an archive (LZH, ZIP, tar with gzip, bzip2 or xz, 7z, cab)
// read through libarchive from a ByteSource, member after member, each member's
// bytes handed on as a ByteSource of their own. Nothing is extracted: a member is
// read in place, once, as it comes in the archive's stream, and since a member's
// source is a ByteSource like any other, a member can be walked as a container in
// turn (an LZH holding a disk image, a tar inside a ZIP).
//
// libarchive is not linked into this layer: the program provides its functions
// (archive_functions.h), loaded with dlopen only when an input is a container, so a
// run of plain pictures never pays for it; a program without them reads no archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/archive_functions.h"
#include "base/byte_source.h"

// Where the walk gets libarchive's functions: called once, at the first archive;
// false when there are none (the walk then says unavailable).
void setArchiveProvider(bool (*provide)(ArchiveFunctions& functions));
// The functions, provided at the first call; nullptr when there are none.
const ArchiveFunctions* archiveFunctions();

// Whether the first bytes of a file are those of a container this walk reads: the
// signature of LZH (a "-lh?-" or "-lz?-" method at offset 2), ZIP, gzip, bzip2, xz,
// 7z, cab, or a tar header ("ustar" at 257). A PIC file ("PIC") never is.
inline constexpr std::size_t kArchiveHeadBytes = 512;
bool looksLikeArchive(const uint8_t* head, std::size_t size);

// What the walk takes before anything is allocated for a member: a member that
// says it is larger than memberBytes is refused unread, and one that does not say
// its size gives a read failure once it has given that much (a zip bomb is refused,
// never unpacked); an archive of more than members entries is walked no further.
struct ArchiveLimits {
    uint64_t memberBytes = 64u << 20;
    uint32_t members = 65536;
};

// One member as the archive names it.
struct ArchiveMember {
    std::string rawName;     // the name's bytes as stored (Shift-JIS, UTF-8, ...)
    bool nameIsUtf8 = false; // the archive stores its names in UTF-8
    bool regular = false;    // a file with bytes (not a folder, link or device)
    bool sizeKnown = false;
    uint64_t size = 0;
    bool tooLarge = false;   // refused by the limit: its source gives nothing
    bool timeKnown = false;
    int64_t modified = 0;    // seconds since 1970, UTC
    bool dosStampKnown = false;  // a file of a disk image: its date and time as stored
    uint16_t dosDate = 0, dosTime = 0;
};

enum class WalkResult {
    done,         // every member was seen
    damaged,      // a header could not be read (a cut or corrupt archive): the walk ended there
    tooMany,      // more members than the limit: the walk ended there
    unavailable,  // no libarchive
    notArchive,   // the bytes are no archive libarchive reads
};

// The visitor is called for every member, in the archive's order, with a source
// of its bytes that is good until the visitor returns (a member that is no regular
// file, or too large, gives none: a read of it fails). It returns false to end the
// walk there (the walk then ends done).
using MemberVisitor = bool (*)(void* user, const ArchiveMember& member, ByteSource bytes);

// How the archive's bytes are moved to another offset, when they can be (a file of
// its own): the new offset from the start, or -1. The 7z format needs it (its index
// is at the end), and a ZIP is then read through its central directory, whose sizes
// the limits see before a member is read. A member of an archive cannot be moved
// in: a 7z inside an archive is not read.
struct ArchiveSeek {
    int64_t (*seek)(void* user, int64_t offset, int whence) = nullptr;
    void* user = nullptr;
};

WalkResult walkArchive(ByteSource archive, const ArchiveLimits& limits, MemberVisitor visit, void* user,
                       ArchiveSeek seek = {});

// A source whose first bytes have been read already to see what it holds: they are
// given again before the rest.
struct PeekedSource {
    ByteSource inner;
    uint8_t head[kArchiveHeadBytes] = {};
    std::size_t have = 0;  // bytes in head
    std::size_t at = 0;    // the next one to give
    bool failed = false;   // the inner source failed while peeking
};
// Reads up to kArchiveHeadBytes of the inner source into the head.
void peekSource(PeekedSource& peeked, ByteSource inner);
ByteSource peekedSource(PeekedSource& peeked);
