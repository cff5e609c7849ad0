// The archive walk of the program: each member peeked at, a PIC member converted
// through convertPictureBytes (or shown through showHeaderOf) from the member's
// source, a container member walked in turn.
#include "cli/archive_inputs.h"

#include <cstdio>
#include <vector>

#include "archive/disk_image.h"

#include "base/file_names.h"
#include "base/messages.h"
#include "base/sjis_utf8.h"
#include "cli/convert.h"
#include "cli/header_report.h"
#include "cli/run_rules.h"
#include "cli/wildcard.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/scratch_files.h"
#include "voice/voice.h"

namespace {

constexpr int kDeepestNesting = 4;

bool isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool endsWithFolded(const std::string& name, const char* suffix) {
    std::string tail = suffix;
    if (name.size() <= tail.size()) return false;
    return dosUpperCase(name.substr(name.size() - tail.size())) == dosUpperCase(tail);
}

// A member's name in the run's style: the DOS style's Shift-JIS, or UTF-8.
std::string nameInRunStyle(const std::string& rawName, bool nameIsUtf8) {
    std::string name = rawName;
    while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
    if (nameStyle() == NameStyle::utf8) return nameIsUtf8 ? name : utf8FromSjis(name);
    // The DOS style shows names as the DOS program did: ASCII letters in capitals.
    if (!nameIsUtf8) return dosUpperCase(name);
    std::string sjis, refused;
    return dosUpperCase(sjisFromUtf8(name, sjis, refused) ? sjis : name);
}

std::string nameInRunStyle(const ArchiveMember& member) { return nameInRunStyle(member.rawName, member.nameIsUtf8); }

// One walk of the run: the archive argument and what it has done so far.
struct Walk {
    const PictureFile* archive = nullptr;
    const RunOptions* options = nullptr;
    const char* outputName = nullptr;  // with -o
    std::string outputFolder;          // with a separator at its end
    bool showing = false;
    int converted = 0;
    int failed = 0;
    bool stopped = false;              // -o: the one output is done
};

// A level of the walk: the archive's shown name and its path below the argument.
struct Level {
    Walk* walk;
    std::string shownPrefix;  // "GAMES.LZH!/" or "GAMES.LZH!/DISK.LZH!/"
    std::string pathPrefix;   // "" or "DISK.LZH!/": below the argument's archive
    int depth;
};

bool memberWanted(const Walk& walk, const std::string& path) {
    if (walk.archive->member.empty()) return true;
    std::string pattern = dosUpperCase(walk.archive->member);
    std::string name = dosUpperCase(path);
    for (std::string* text : {&pattern, &name})
        for (char& c : *text)
            if (c == '\\') c = '/';
    return wildcardMatch(pattern.c_str(), name.c_str()) == MatchResult::Match;
}

WalkResult walkLevel(Level& level, ByteSource source, ArchiveSeek seek = {});
void tellWalkEnd(WalkResult result, const std::string& shownName, Walk& walk);
void walkImageMember(const Level& level, const ArchiveMember& member, const std::string& shown, const std::string& path,
                     PeekedSource& peeked);

bool visitMember(void* user, const ArchiveMember& member, ByteSource bytes) {
    Level& level = *static_cast<Level*>(user);
    Walk& walk = *level.walk;
    const RunOptions& options = *walk.options;
    if (!member.regular) return true;
    const std::string path = nameInRunStyle(member);
    const std::string shown = level.shownPrefix + path;
    if (member.tooLarge) {
        if (memberWanted(walk, level.pathPrefix + path)) {
            setPictureName(shown);
            tell(msg::archiveMemberTooLarge, static_cast<long long>(member.size));
            ++walk.failed;
        }
        return true;
    }
    PeekedSource peeked;
    peekSource(peeked, bytes);
    const bool isPic = peeked.have >= 3 && peeked.head[0] == 'P' && peeked.head[1] == 'I' && peeked.head[2] == 'C';
    if (!isPic) {
        if (looksLikeArchive(peeked.head, peeked.have) && level.depth < kDeepestNesting) {
            Level inner{&walk, shown + "!/", level.pathPrefix + path + "!/", level.depth + 1};
            WalkResult result = walkLevel(inner, peekedSource(peeked));
            // A member that only looked like an archive is passed over as any other.
            if (result != WalkResult::notArchive) tellWalkEnd(result, shown, walk);
        } else if (level.depth < kDeepestNesting && member.sizeKnown && member.size >= kDiskHeadBytes) {
            walkImageMember(level, member, shown, path, peeked);
        }
        return !walk.stopped;
    }
    if (!memberWanted(walk, level.pathPrefix + path)) return true;
    if (memberPathLeaves(level.pathPrefix + path, !member.nameIsUtf8 && nameStyle() == NameStyle::dos)) {
        setPictureName(shown);
        tell(msg::archiveMemberOutside);
        ++walk.failed;
        return true;
    }
    int result = 1;
    if (walk.showing) {
        result = showHeaderOf(shown, peekedSource(peeked), options);
    } else {
        PictureBytes input;
        input.source = peekedSource(peeked);
        input.codedBytes = member.sizeKnown ? static_cast<long>(member.size) : 0;
        if (member.dosStampKnown) {
            input.stampKnown = true;
            input.date = member.dosDate;
            input.time = member.dosTime;
        } else {
            input.stampKnown = member.timeKnown && dosStampOf(member.modified, input.date, input.time);
        }
        std::string output;
        if (options.outputNameGiven) {
            output = walk.outputName;
        } else {
            // Nested archives' "!/" become folders of their own names.
            std::string below = level.pathPrefix + path;
            for (std::size_t at; (at = below.find("!/")) != std::string::npos;) below.replace(at, 2, ".d/");
            output = walk.outputFolder + below;
            replaceExtension(output, options.format->name);
        }
        // The folders of this member's output are made for it and kept only when it
        // is in place.
        setMakeMissingFolders(true);
        result = convertPictureBytes(shown, input, output.c_str(), options);
        if (result == 0) keepMadeFolders();
        else removeMadeFolders();
        setMakeMissingFolders(!options.outputDir.empty());
        if (options.outputNameGiven) walk.stopped = true;
    }
    ++(result == 0 ? walk.converted : walk.failed);
    return !walk.stopped;
}

WalkResult walkLevel(Level& level, ByteSource source, ArchiveSeek seek) {
    ArchiveLimits limits;
    return walkArchive(source, limits, visitMember, &level, seek);
}

// A file or folder of an image that is passed over, by its path in the image.
void tellImageFault(void* user, const std::string& path, bool, FatFault fault) {
    Level& level = *static_cast<Level*>(user);
    setPictureName(level.shownPrefix + nameInRunStyle(path, false));
    switch (fault) {
        case FatFault::chainLoops: tell(msg::imageChainLoops); break;
        case FatFault::chainLeaves: tell(msg::imageChainLeaves); break;
        case FatFault::sizePastEnd: tell(msg::imageSizePastEnd); break;
        case FatFault::crossLinked: tell(msg::imageCrossLinked); break;
        case FatFault::holdsItself: tell(msg::imageHoldsItself); break;
        case FatFault::tooDeep: tell(msg::imageTooDeep, FatLimits{}.depth); break;
        case FatFault::tooMany: tell(msg::imageTooManyEntries, static_cast<int>(FatLimits{}.entries)); break;
    }
    ++level.walk->failed;
}

void tellNoFileSystem(void* user, const std::string& folder) {
    Level& level = *static_cast<Level*>(user);
    std::string shown = level.shownPrefix + nameInRunStyle(folder, false);
    if (folder.empty()) shown.resize(shown.size() - 2);  // the image itself, without its "!/"
    setPictureName(shown);
    tell(msg::imageNoFileSystem);
    ++level.walk->failed;
}

// The files of an image, each visited as a member is, in a level below it.
void walkImage(Level& inner, const ImageReader& image, const std::string& shown) {
    DiskImage disk;
    if (!openDiskImage(image, disk)) {
        setPictureName(shown);
        tell(msg::imageNoFileSystem);
        ++inner.walk->failed;
        return;
    }
    walkDiskImage(image, disk, FatLimits{}, DiskImageVisitor{visitMember, tellImageFault, tellNoFileSystem, &inner});
}

// An image inside an archive, read from the member's stream into memory as far as
// the walk has asked for its bytes: what lies past the last sector it needs is
// never unpacked (the archive passes over it). The block is the image's size, which
// its format has earned; its pages are only touched as they are filled.
struct StreamedImage {
    ByteSource source;
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0;
    std::size_t have = 0;
    bool failed = false;  // the stream failed or ended before the image did
};

bool fillTo(StreamedImage& image, std::size_t end) {
    while (image.have < end && !image.failed) {
        const std::size_t want = std::min(image.size - image.have, std::max<std::size_t>(64 << 10, end - image.have));
        std::ptrdiff_t got = image.source.read(image.source.user, image.bytes.get() + image.have, want);
        if (got <= 0) image.failed = true;
        else image.have += static_cast<std::size_t>(got);
    }
    return image.have >= end;
}

bool readStreamed(void* user, uint64_t offset, void* buffer, std::size_t size) {
    StreamedImage& image = *static_cast<StreamedImage*>(user);
    if (!fillTo(image, static_cast<std::size_t>(offset + size))) return false;
    std::memcpy(buffer, image.bytes.get() + offset, size);
    return true;
}

// A member that may be an image: its first bytes tell, and only then is memory
// taken for it, within the limit its format has earned.
void walkImageMember(const Level& level, const ArchiveMember& member, const std::string& shown, const std::string& path,
                     PeekedSource& peeked) {
    Walk& walk = *level.walk;
    StreamedImage streamed;
    streamed.source = peekedSource(peeked);
    uint8_t head[kDiskHeadBytes];
    for (std::size_t have = 0; have < sizeof head;) {
        std::ptrdiff_t got = streamed.source.read(streamed.source.user, head + have, sizeof head - have);
        if (got <= 0) return;
        have += static_cast<std::size_t>(got);
    }
    ImageMemory memory{head, sizeof head};
    const DiskFormat format = recogniseDiskImage(memoryImage(memory, member.size));
    if (format == DiskFormat::none) return;
    setPictureName(shown);
    if (member.size > loadLimitOf(format, ArchiveLimits{})) {
        tell(msg::imageTooLarge, static_cast<long long>(member.size));
        ++walk.failed;
        return;
    }
    streamed.size = static_cast<std::size_t>(member.size);
    streamed.bytes.reset(new uint8_t[streamed.size]);
    std::memcpy(streamed.bytes.get(), head, sizeof head);
    streamed.have = sizeof head;
    Level inner{&walk, shown + "!/", level.pathPrefix + path + "!/", level.depth + 1};
    walkImage(inner, ImageReader{readStreamed, &streamed, member.size}, shown);
    if (streamed.failed) {
        setPictureName(shown);
        tell(msg::imageCut);
        ++walk.failed;
    }
}

// An image given by name: read where its sectors are, never loaded.
struct FileImage {
    DosFile* file;
};

bool readFileImage(void* user, uint64_t offset, void* buffer, std::size_t size) {
    DosFile& file = *static_cast<FileImage*>(user)->file;
    return offset <= static_cast<uint64_t>(LONG_MAX) && dosSeek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           dosRead(buffer, 1, size, file) == size;
}

ImageReader fileImage(FileImage& image) {
    const long size = dosFileSize(*image.file);
    return ImageReader{readFileImage, &image, size > 0 ? static_cast<uint64_t>(size) : 0};
}

// The archive's file, read and moved in: where the next byte is, kept here.
struct SeekableFile {
    DosFile* file;
    int64_t at = 0;
};

std::ptrdiff_t readSeekable(void* user, void* buffer, std::size_t size) {
    SeekableFile& s = *static_cast<SeekableFile*>(user);
    std::size_t got = dosRead(buffer, 1, size, *s.file);
    if (got == 0 && dosError(*s.file)) return kSourceFailed;
    s.at += static_cast<int64_t>(got);
    return static_cast<std::ptrdiff_t>(got);
}

int64_t seekSeekable(void* user, int64_t offset, int whence) {
    SeekableFile& s = *static_cast<SeekableFile*>(user);
    const long size = dosFileSize(*s.file);
    int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s.at + offset : size + offset;
    if (size < 0 || to < 0 || to > size || dosSeek(*s.file, static_cast<long>(to), SEEK_SET) != 0) return -1;
    s.at = to;
    return to;
}

void tellWalkEnd(WalkResult result, const std::string& shownName, Walk& walk) {
    setPictureName(shownName);
    switch (result) {
        case WalkResult::done: return;
        case WalkResult::damaged:
        case WalkResult::notArchive: tell(msg::archiveDamaged); break;
        case WalkResult::tooMany: tell(msg::archiveTooManyMembers, static_cast<int>(ArchiveLimits{}.members)); break;
        case WalkResult::unavailable: tell(msg::archivesUnavailable); break;
    }
    ++walk.failed;
}

int runWalk(const PictureFile& archive, const char* outputName, const RunOptions& options, bool showing) {
    Walk walk;
    walk.archive = &archive;
    walk.options = &options;
    walk.outputName = outputName;
    walk.showing = showing;
    std::string base;
    if (options.outputDir.empty()) {
        base = archive.name;
    } else {
        base = options.outputDir;
        if (dosNamePart(base) != base.size()) base += nameStyle() == NameStyle::dos ? '\\' : '/';
        base += archive.below;
    }
    walk.outputFolder = archiveFolderName(base) + (nameStyle() == NameStyle::dos ? "\\" : "/");
    setPictureName(archive.name);
    DosFilePtr file = openInputFile(archive);
    if (!file) return 1;
    Level top{&walk, archive.name + "!/", "", 1};
    FileImage image{file.get()};
    const bool isImage = dosIsRegularFile(*file) && recogniseDiskImage(fileImage(image)) != DiskFormat::none;
    if (isImage) {
        walkImage(top, fileImage(image), archive.name);
    } else {
        if (dosSeek(*file, 0, SEEK_SET) != 0) return 1;
        SeekableFile seekable{file.get()};
        WalkResult result = walkLevel(top, ByteSource{readSeekable, &seekable, false}, ArchiveSeek{seekSeekable, &seekable});
        tellWalkEnd(result, archive.name, walk);
    }
    if (walk.converted == 0 && walk.failed == 0) {
        setPictureName(archive.name);
        tell(isImage ? msg::imageNoPicture : msg::archiveNoPicture);
        return 1;
    }
    return walk.failed == 0 ? 0 : 1;
}

}  // namespace

std::string archiveFolderName(const std::string& archiveName) {
    static const char* const suffixes[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".tgz", ".lzh", ".lha", ".zip",
                                           ".tar",    ".7z",      ".cab",    ".xdf", ".hdm", ".dim", ".d88",
                                           ".88d",    ".hds",     ".hdf"};
    for (const char* suffix : suffixes)
        if (endsWithFolded(archiveName, suffix) && archiveName.size() - std::string(suffix).size() > fileNamePart(archiveName))
            return archiveName.substr(0, archiveName.size() - std::string(suffix).size());
    return archiveName + ".d";
}

bool memberPathLeaves(const std::string& path, bool shiftJis) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    if (path.size() >= 2 && path[1] == ':') return true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && shiftJis && isSjisLead(static_cast<unsigned char>(path[i]))) {
            ++i;
            continue;
        }
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (path.compare(start, i - start, "..") == 0 && i - start == 2) return true;
            start = i + 1;
        }
    }
    return false;
}

namespace {

DosFilePtr openInputQuietly(const PictureFile& input) {
    return input.hostPath.empty() ? dosOpen(input.name.c_str(), "rb") : dosOpenHost(input.hostPath, "rb");
}

}  // namespace

bool isArchiveInput(const PictureFile& input) {
    DosFilePtr file = openInputQuietly(input);
    return file && isArchiveFile(*file);
}

bool isArchiveFile(DosFile& file) {
    // A pipe's bytes would be gone for the picture: only a regular file is looked at.
    if (!dosIsRegularFile(file)) return false;
    PeekedSource peeked;
    peekSource(peeked, fileSource(file));
    if (looksLikeArchive(peeked.head, peeked.have)) return true;
    if (peeked.have >= 3 && peeked.head[0] == 'P' && peeked.head[1] == 'I' && peeked.head[2] == 'C') return false;
    FileImage image{&file};
    return recogniseDiskImage(fileImage(image)) != DiskFormat::none;
}

int convertArchive(const PictureFile& archive, const char* outputName, const RunOptions& options) {
    return runWalk(archive, outputName, options, false);
}

int showArchiveHeaders(const PictureFile& archive, const RunOptions& options) {
    return runWalk(archive, nullptr, options, true);
}

int convertInput(const PictureFile& input, const char* outputName, const RunOptions& options) {
    if (!input.member.empty()) return convertArchive(input, outputName, options);
    // The file is opened once: the look at its first bytes, and then (rewound) the
    // picture's decode, or the archive's walk (which opens it as archives are).
    DosFilePtr file = openInputQuietly(input);
    if (file && isArchiveFile(*file)) {
        file.reset();
        return convertArchive(input, outputName, options);
    }
    if (file && dosIsRegularFile(*file) && dosSeek(*file, 0, SEEK_SET) != 0) file = openInputQuietly(input);
    return convertOpenedPicture(input, std::move(file), outputName, options);
}

int showInputHeader(const PictureFile& input, const RunOptions& options) {
    if (!input.member.empty() || isArchiveInput(input)) return showArchiveHeaders(input, options);
    return showHeader(input, options);
}
