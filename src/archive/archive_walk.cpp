// The walk over libarchive: its read callback takes the archive's bytes from the
// ByteSource, and each member's bytes go out through a ByteSource over
// archive_read_data, counted against the limit.
#include "archive/archive_walk.h"

#include <cstring>
#include <memory>

#include "platform/thread_characters.h"

namespace {

bool (*provider)(ArchiveFunctions&) = nullptr;
ArchiveFunctions functions;
bool provided = false;
bool available = false;

// The archive's bytes on their way into libarchive.
struct ArchiveInput {
    ByteSource source;
    ArchiveSeek seek;
    uint8_t buffer[64 * 1024];
};

la_ssize_t readArchive(struct archive*, void* user, const void** buffer) {
    ArchiveInput& input = *static_cast<ArchiveInput*>(user);
    *buffer = input.buffer;
    std::ptrdiff_t got = input.source.read(input.source.user, input.buffer, sizeof input.buffer);
    // A source that would wait is read as one that failed: a walk does not resume.
    return got < 0 ? -1 : static_cast<la_ssize_t>(got);
}

la_int64_t seekArchive(struct archive*, void* user, la_int64_t offset, int whence) {
    ArchiveInput& input = *static_cast<ArchiveInput*>(user);
    int64_t at = input.seek.seek(input.seek.user, offset, whence);
    return at < 0 ? ARCHIVE_FATAL : at;
}

// One member's bytes.
struct MemberInput {
    const ArchiveFunctions* f;
    struct archive* archive;
    uint64_t given = 0;
    uint64_t limit = 0;
    bool readable = false;
};

std::ptrdiff_t readMember(void* user, void* buffer, std::size_t size) {
    MemberInput& member = *static_cast<MemberInput*>(user);
    if (!member.readable) return kSourceFailed;
    la_ssize_t got = member.f->readData(member.archive, buffer, size);
    if (got < 0) return kSourceFailed;
    member.given += static_cast<uint64_t>(got);
    if (member.given > member.limit) {
        member.readable = false;
        return kSourceFailed;
    }
    return static_cast<std::ptrdiff_t>(got);
}

// Whether the name holds a character beyond ASCII and is well-formed UTF-8 all
// through: a Shift-JIS name almost never is (its lead bytes 0x81 to 0x9F are UTF-8
// continuation bytes, which cannot begin a character).
bool isUtf8Name(const std::string& name) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > name.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
        beyondAscii = beyondAscii || length > 1;
        i += length;
    }
    return beyondAscii;
}

struct ArchiveRelease {
    const ArchiveFunctions* f;
    void operator()(struct archive* a) const { f->readFree(a); }
};

}  // namespace

void setArchiveProvider(bool (*provide)(ArchiveFunctions& functions)) {
    provider = provide;
    provided = false;
    available = false;
}

const ArchiveFunctions* archiveFunctions() {
    if (!provided) {
        provided = true;
        available = provider != nullptr && provider(functions);
    }
    return available ? &functions : nullptr;
}

bool looksLikeArchive(const uint8_t* head, std::size_t size) {
    auto starts = [&](std::size_t at, const char* bytes, std::size_t length) {
        return size >= at + length && std::memcmp(head + at, bytes, length) == 0;
    };
    if (starts(0, "PIC", 3)) return false;
    // LZH: the method "-lh0-" .. "-lh7-", "-lhd-", "-lzs-", "-lz4-", "-lz5-" after
    // the header's size and sum.
    if (size >= 7 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-') return true;
    return starts(0, "PK\x03\x04", 4) || starts(0, "PK\x05\x06", 4) || starts(0, "\x1F\x8B", 2) ||
           starts(0, "BZh", 3) || starts(0, "\xFD" "7zXZ\0", 6) || starts(0, "7z\xBC\xAF\x27\x1C", 6) ||
           starts(0, "MSCF", 4) || starts(257, "ustar", 5);
}

WalkResult walkArchive(ByteSource source, const ArchiveLimits& limits, MemberVisitor visit, void* user,
                       ArchiveSeek seek) {
    const ArchiveFunctions* f = archiveFunctions();
    if (f == nullptr) return WalkResult::unavailable;
    // LZH names are turned from CP932 into the locale's charset, and in the C
    // library's C locale libarchive refuses every LZH member with a Shift-JIS name
    // ("cannot be converted from CP932"): it reads names in UTF-8, and the visitor
    // runs in the program's own locale again.
    ThreadUtf8Characters names;
    names.enter();
    std::unique_ptr<struct archive, ArchiveRelease> archive(f->readNew(), ArchiveRelease{f});
    if (!archive) return WalkResult::unavailable;
    struct archive* a = archive.get();
    f->formatLha(a);
    f->formatZip(a);
    f->formatTar(a);
    f->format7zip(a);
    f->formatCab(a);
    f->filterGzip(a);
    f->filterBzip2(a);
    f->filterXz(a);
    // LZH names are Shift-JIS (CP932): libarchive gives them in UTF-8, through the
    // C library's CP932, the table of our own cp932_decode_table.h. A ZIP member's
    // name comes as stored: UTF-8 when the archive flags it, else (Shift-JIS) bytes
    // as they are.
    f->setOptions(a, "lha:hdrcharset=CP932");
    auto input = std::make_unique<ArchiveInput>();
    input->source = source;
    input->seek = seek;
    f->setReadCallback(a, readArchive);
    if (seek.seek != nullptr) f->setSeekCallback(a, seekArchive);
    f->setCallbackData(a, input.get());
    if (f->open(a) != ARCHIVE_OK) return WalkResult::notArchive;
    uint32_t seen = 0;
    for (;;) {
        struct archive_entry* entry = nullptr;
        names.enter();
        int status = f->nextHeader(a, &entry);
        if (status == ARCHIVE_EOF) return WalkResult::done;
        // A name that could not be converted is a warning; the entry is whole.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return seen == 0 ? WalkResult::notArchive : WalkResult::damaged;
        if (++seen > limits.members) return WalkResult::tooMany;
        ArchiveMember member;
        const char* name = f->pathname(entry);
        member.rawName = name != nullptr ? name : "";
        member.nameIsUtf8 = isUtf8Name(member.rawName);
        member.regular = f->filetype(entry) == AE_IFREG;
        member.sizeKnown = f->sizeIsSet(entry) != 0;
        member.size = member.sizeKnown && f->size(entry) > 0 ? static_cast<uint64_t>(f->size(entry)) : 0;
        member.tooLarge = member.sizeKnown && member.size > limits.memberBytes;
        member.timeKnown = f->mtimeIsSet(entry) != 0;
        member.modified = member.timeKnown ? static_cast<int64_t>(f->mtime(entry)) : 0;
        names.leave();
        MemberInput bytes{f, a, 0, limits.memberBytes, member.regular && !member.tooLarge};
        if (!visit(user, member, ByteSource{readMember, &bytes, false})) return WalkResult::done;
    }
}

void peekSource(PeekedSource& peeked, ByteSource inner) {
    peeked.inner = inner;
    peeked.have = 0;
    peeked.at = 0;
    peeked.failed = false;
    while (peeked.have < kArchiveHeadBytes) {
        std::ptrdiff_t got = inner.read(inner.user, peeked.head + peeked.have, kArchiveHeadBytes - peeked.have);
        if (got <= 0) {
            peeked.failed = got < 0;
            break;
        }
        peeked.have += static_cast<std::size_t>(got);
    }
}

ByteSource peekedSource(PeekedSource& peeked) {
    auto read = [](void* user, void* buffer, std::size_t size) -> std::ptrdiff_t {
        PeekedSource& p = *static_cast<PeekedSource*>(user);
        if (p.at < p.have) {
            std::size_t n = std::min(size, p.have - p.at);
            std::memcpy(buffer, p.head + p.at, n);
            p.at += n;
            return static_cast<std::ptrdiff_t>(n);
        }
        if (p.failed) return kSourceFailed;
        return p.inner.read(p.inner.user, buffer, size);
    };
    return ByteSource{read, &peeked, false};
}
