// Scratch files: unique hidden names made exclusively, a registry that a signal
// handler can empty, and the renames that put a scratch file in place.
#include "platform/scratch_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/directory_tables.h"
#include "platform/dos_path.h"
#include "platform/per_thread.h"
#include "platform/scratch_names.h"

namespace {

// Scratch files alive at once: a conversion holds an output, its info file and the
// second names of the old targets; the rest is room for callers that make many.
constexpr int kSlots = 64;
constexpr std::size_t kSuffixLength = kScratchSuffixLength;
// A scratch file left by a run that was killed is removed once its last change is
// older than this, and its lock free: a file just made, and not yet locked, is safe.
constexpr time_t kStaleSeconds = 60;

// The registry, read by the signal handler: a slot holds a heap copy of the host
// path, set and cleared with the signals blocked, so the handler only ever sees a
// whole path or none; with it the directory it is in, open, and where its name
// starts, so that the file is removed relative to its directory however long the
// whole path is.
char* volatile slotPath[kSlots];
// The descriptor of each slot that holds the lock on its file (-1: none): a scratch
// file is locked while it lives, so that another run can tell a live one from one
// that a killed run left. The lock is the open file's, so the stream may be closed
// before the commit while this descriptor keeps it.
std::array<int, kSlots> noLocks() {
    std::array<int, kSlots> none;
    none.fill(-1);
    return none;
}
std::array<int, kSlots> slotLock = noLocks();
std::array<int, kSlots> slotDirectory = noLocks();
std::array<std::size_t, kSlots> slotNameAt{};

// The folders made for outputs, in the order they were made (a folder after the one
// it is in), until they are kept or removed; read by the signal handler as the files
// are.
char* volatile folderPath[kSlots];
volatile int foldersMade = 0;
bool makeMissingFolders = false;

// Blocks every catchable signal while it lives, so that the handler sees the
// registry and the file system agree.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t before_;
};

int findSlot(const std::string& host) {
    for (int i = 0; i < kSlots; ++i)
        if (slotPath[i] != nullptr && host == slotPath[i]) return i;
    return -1;
}

// A host directory opened for the names in it, and one name there: every
// operation on a scratch file and its target goes through these (openat,
// renameat, linkat, ...), so that a name whose whole path is longer than the
// system takes at once (a scratch name beside an input of 4095 bytes) still works.
struct Place {
    int directory = -1;  // O_PATH, or -1 when it could not be opened (errno says why)
    bool owned = true;   // closed with the place (else a folder scope holds it)
    std::string name;
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { release(); }
    void release() {
        if (directory >= 0 && owned) ::close(directory);
        directory = -1;
        owned = true;
    }
};

// The folders a DosFolderScope holds open, by their host path, for the thread that
// made it (the library's callers may make outputs on threads of their own).
struct HeldFolder {
    std::string host;
    int directory;
};
TOVIX_PER_THREAD std::vector<HeldFolder> heldFolders;
TOVIX_PER_THREAD int folderScopes = 0;

// Opens the host directory: in one call when the system takes its path, else a part
// below PATH_MAX at a time, each relative to the last. -1 (errno set) on failure.
int openDirectory(const std::string& host) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (host.size() < PATH_MAX) return ::open(host.c_str(), kFlags);
    int at = AT_FDCWD;
    std::size_t from = 0;
    while (from < host.size()) {
        std::size_t end = host.size();
        if (end - from >= PATH_MAX) {
            end = host.rfind('/', from + PATH_MAX - 1);
            if (end == std::string::npos || end <= from) {
                if (at != AT_FDCWD) ::close(at);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string part = host.substr(from, end - from);
        int next = ::openat(at, part.empty() ? "/" : part.c_str(), kFlags);
        int error = errno;
        if (at != AT_FDCWD) ::close(at);
        if (next < 0) {
            errno = error;
            return -1;
        }
        at = next;
        from = end + 1;
    }
    return at;
}

void placeOf(const std::string& host, Place& place) {
    std::string directory;
    splitHostPath(host, directory, place.name);
    place.release();
    if (folderScopes > 0) {
        for (const HeldFolder& held : heldFolders) {
            if (held.host != directory) continue;
            place.directory = held.directory;
            place.owned = false;
            return;
        }
    }
    place.directory = openDirectory(directory);
    // A folder that could not be opened is not held: it is asked for again (it may
    // be made meanwhile).
    if (folderScopes > 0 && place.directory >= 0) {
        heldFolders.push_back(HeldFolder{directory, place.directory});
        place.owned = false;
    }
}

// Takes a free slot for the host path, a name in the directory of the place; -1
// when none is free.
int claimSlot(const std::string& host, const Place& place) {
    for (int i = 0; i < kSlots; ++i) {
        if (slotPath[i] != nullptr) continue;
        char* copy = ::strdup(host.c_str());
        if (copy == nullptr) return -1;
        int directory = ::fcntl(place.directory, F_DUPFD_CLOEXEC, 0);
        if (directory < 0) {
            std::free(copy);
            return -1;
        }
        slotDirectory[i] = directory;
        const std::size_t slash = host.find_last_of('/');
        slotNameAt[i] = slash == std::string::npos ? 0 : slash + 1;
        slotPath[i] = copy;
        return i;
    }
    return -1;
}

void freeSlot(int slot) {
    if (slot < 0) return;
    char* path = slotPath[slot];
    slotPath[slot] = nullptr;
    std::free(path);
    if (slotLock[slot] >= 0) ::close(slotLock[slot]);
    slotLock[slot] = -1;
    if (slotDirectory[slot] >= 0) ::close(slotDirectory[slot]);
    slotDirectory[slot] = -1;
}

// Removes the slot's file, relative to its directory (safe in a signal handler).
void unlinkSlot(int slot) { ::unlinkat(slotDirectory[slot], slotPath[slot] + slotNameAt[slot], 0); }

// A descriptor of its own, kept in the slot, for the lock taken on the open file:
// exclusive on a file being written, shared on a second name of a file that is
// not ours (any number of runs may hold one of the same file). Where the file
// system has no locks the file goes without, and only its age keeps it.
//
// A shared lock waits a little for an exclusive one to go: a conversion that has
// just renamed its new file over a target holds its lock until its next calls, and
// another run's clean-up holds one while it looks at a name. The wait is bounded (at
// most about 50 ms), so that a lock that is never given up costs no more than that.
// Gives kLockHeld, kLockBusy (another holds it still) or kLockNone (no locks here).
enum LockResult { kLockHeld, kLockBusy, kLockNone };

LockResult keepLock(int slot, int fd, int kind) {
    int result = ::flock(fd, kind | LOCK_NB);
    for (int tries = 0; result != 0 && errno == EWOULDBLOCK && kind == LOCK_SH && tries < 100; ++tries) {
        const struct timespec pause = {0, 500000};
        ::nanosleep(&pause, nullptr);
        result = ::flock(fd, kind | LOCK_NB);
    }
    if (result != 0) return errno == EWOULDBLOCK ? kLockBusy : kLockNone;
    slotLock[slot] = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return slotLock[slot] >= 0 ? kLockHeld : kLockNone;
}

// A second name made without a lock at the open (the file could not be read there,
// or the file system has no locks): the lock is taken through the second name where
// it can be.
void lockSecondName(int slot, int directory, const std::string& name) {
    struct stat locked, named;
    if (slotLock[slot] >= 0 && ::fstat(slotLock[slot], &locked) == 0 &&
        ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino)
        return;
    if (slotLock[slot] >= 0) ::close(slotLock[slot]);
    slotLock[slot] = -1;
    int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    keepLock(slot, fd, LOCK_SH);
    ::close(fd);
}

// Bytes from the kernel's random source without waiting for it; false when it has
// none. Emscripten's C library (the web page's build, which makes no scratch files
// but links this unit) has getentropy in place of getrandom.
bool kernelRandom(unsigned char* out, std::size_t size) {
#if defined(__EMSCRIPTEN__)
    return ::getentropy(out, size) == 0;
#else
    return ::getrandom(out, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
#endif
}

// Six letters and digits from the kernel's random source (the clock and the process
// number when it has none), as mkstemp makes them.
void randomSuffix(char* out) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength];
    if (!kernelRandom(bytes, sizeof bytes)) {
        // 64 bits on every target: the generator's step and its shift by 33 need them
        // (an unsigned long has 32 on WebAssembly).
        uint64_t seed = static_cast<uint64_t>(std::time(nullptr)) * 2654435761u ^ static_cast<uint64_t>(::getpid());
        static uint64_t counter = 0;
        seed += ++counter * 40503u;
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(seed >> 33);
        }
    }
    for (std::size_t i = 0; i < kSuffixLength; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    out[kSuffixLength] = '\0';
}

// The DOS path and the host path of a fresh scratch name beside the file: the
// file's own name with a dot before it and a random suffix after it.
struct ScratchName {
    std::string dos;
    std::string host;
    std::string name;  // the last part of both
};

ScratchName scratchNameBeside(const std::string& dosPath) {
    std::size_t split = dosNamePart(dosPath);
    std::string host = hostPath(dosPath);
    std::size_t slash = host.find_last_of('/');
    std::string hostDir = slash == std::string::npos ? "" : host.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    char suffix[kSuffixLength + 1];
    randomSuffix(suffix);
    std::string name(1, '.');
    name += scratchStemOf(base);
    name += kScratchMarker;
    name += suffix;
    return ScratchName{dosPath.substr(0, split) + name, hostDir + name, name};
}

// Whether a scratch file was last changed more than `seconds` ago. Its data's date
// says so for a file of one name (a new output being written; a conversion gives
// it the input's date only just before it is put in place). A file of several names
// is a second name that a commit has made of an old target, which carries the old
// file's date: for it the link itself counts, as the last change of its status.
bool olderThan(const struct stat& info, time_t seconds) {
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    if (info.st_nlink > 1 && info.st_ctim.tv_sec >= now.tv_sec - seconds) return false;
    return info.st_mtim.tv_sec < now.tv_sec - seconds;
}

// Removes the scratch files of ours beside the host target that a run killed
// outright has left: found in the directory's table by their stem, each one a
// regular file whose last change is more than a minute old and whose lock can be
// taken (no live run holds it). The lock is held while the name is checked to be
// still that file and removed.
void removeStaleScratchFiles(const std::string& hostTarget, const Place& place) {
    std::string directory, name;
    splitHostPath(hostTarget, directory, name);
    const DirectoryTable& table = directoryTable(directory);
    const std::vector<uint32_t>* found = scratchEntries(table, scratchStemOf(name));
    if (found == nullptr) return;
    const std::vector<uint32_t> candidates = *found;  // the removals change the list
    for (uint32_t index : candidates) {
        const DirectoryEntry& entry = table.entries[index];
        if (entry.kind == EntryKind::gone) continue;
        const std::string entryName = entry.name;
        int fd = ::openat(place.directory, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && olderThan(opened, kStaleSeconds) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(place.directory, entryName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlinkat(place.directory, entryName.c_str(), 0) == 0)
            noteEntryRemoved(directory == "/" ? "/" + entryName : directory + "/" + entryName);
        ::close(fd);
    }
}

constexpr int kAttempts = 100;

// Makes each folder of the host directory that is missing, the outer ones first,
// registering each one made. False when one cannot be made.
bool makeFolders(const std::string& hostDirectory) {
    for (std::size_t end = 1; end <= hostDirectory.size(); ++end) {
        if (end < hostDirectory.size() && hostDirectory[end] != '/') continue;
        std::string folder = hostDirectory.substr(0, end);
        if (folder == "/" || folder == "." || folder == "..") continue;
        SignalsBlocked blocked;
        if (foldersMade >= kSlots) return false;
        char* copy = ::strdup(folder.c_str());
        if (copy == nullptr) return false;
        if (::mkdir(folder.c_str(), 0777) != 0) {
            std::free(copy);
            if (errno == EEXIST) continue;
            return false;
        }
        folderPath[foldersMade] = copy;
        foldersMade = foldersMade + 1;
        noteEntryMade(folder, EntryKind::folder);
    }
    return true;
}

// Removes the registered folders, the last made first; the copies are freed only
// outside a signal handler.
void removeFolders(bool inSignal) {
    while (foldersMade > 0) {
        int last = foldersMade - 1;
        char* path = folderPath[last];
        folderPath[last] = nullptr;
        foldersMade = last;
        if (path == nullptr) continue;
        bool gone = ::rmdir(path) == 0;
        if (inSignal) continue;
        if (gone) noteEntryRemoved(path);
        std::free(path);
    }
}

}  // namespace

DosFolderScope::DosFolderScope() { ++folderScopes; }

DosFolderScope::~DosFolderScope() {
    if (--folderScopes > 0) return;
    for (const HeldFolder& held : heldFolders) ::close(held.directory);
    heldFolders.clear();
}

NameKind dosNameKind(const std::string& dosPath) {
    Place place;
    placeOf(hostPath(dosPath), place);
    struct stat info;
    if (place.directory < 0 || ::fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return NameKind::none;
    return S_ISREG(info.st_mode) ? NameKind::regular : NameKind::other;
}

DosFilePtr dosCreateScratch(const std::string& dosTarget, bool textMode, std::string& dosScratch) {
    dosScratch.clear();
    const std::string target = hostPath(dosTarget);
    Place place;
    placeOf(target, place);
    int placeError = place.directory < 0 ? errno : 0;
    if (place.directory >= 0) removeStaleScratchFiles(target, place);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ScratchName name = scratchNameBeside(dosTarget);
        int fd = -1;
        int error = placeError;
        if (place.directory >= 0) {
            SignalsBlocked blocked;
            int slot = claimSlot(name.host, place);
            if (slot < 0) return nullptr;
            fd = ::openat(place.directory, name.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
            error = errno;
            if (fd < 0) freeSlot(slot);
            else keepLock(slot, fd, LOCK_EX);
        }
        if (fd < 0) {
            if (error == EEXIST) continue;
            // A folder of the output that is missing (or that a picture that failed
            // has just removed) is made, and the name tried again.
            std::string directory, ignored;
            splitHostPath(name.host, directory, ignored);
            if (error == ENOENT && makeMissingFolders && makeFolders(directory)) {
                if (place.directory < 0) placeOf(target, place);
                placeError = place.directory < 0 ? errno : 0;
                continue;
            }
            return nullptr;
        }
        std::FILE* fp = ::fdopen(fd, "wb");
        if (fp == nullptr) {
            ::close(fd);
            dosRemoveScratch(name.dos);
            return nullptr;
        }
        DosFilePtr file(new DosFile);
        file->fp = fp;
        file->textMode = textMode;
        dosScratch = name.dos;
        return file;
    }
    return nullptr;
}

DosLinkResult dosLinkScratch(const std::string& dosExisting, std::string& dosScratch) {
    dosScratch.clear();
    Place existing;
    placeOf(hostPath(dosExisting), existing);
    if (existing.directory < 0) return errno == ENOENT ? kDosNoSource : kDosLinkFailed;
    const int directory = existing.directory;
    const char* existingName = existing.name.c_str();
    // How often a file locked by another is looked up again (each look waits up to
    // about 50 ms) before the second name goes without the lock.
    constexpr int kBusyLooks = 3;
    int busy = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ScratchName name = scratchNameBeside(dosExisting);
        SignalsBlocked blocked;
        int slot = claimSlot(name.host, existing);
        if (slot < 0) return kDosLinkFailed;
        // The file is locked before its second name is made, so that the name is
        // never seen unlocked: it carries the file's old date, and would pass for a
        // killed run's at once. A file that another holds locked a while longer
        // (one just put in place) is looked up again, a few times; one that cannot
        // be read, or a file system without locks, goes without, and so does a file
        // that some other program keeps locked.
        int fd = ::openat(directory, existingName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        LockResult lock = kLockNone;
        struct stat locked;
        if (fd >= 0) {
            lock = ::fstat(fd, &locked) == 0 ? keepLock(slot, fd, LOCK_SH) : kLockNone;
            ::close(fd);
        }
        if (lock == kLockBusy && ++busy < kBusyLooks) {
            freeSlot(slot);
            continue;
        }
        if (::linkat(directory, existingName, directory, name.name.c_str(), 0) == 0) {
            if (lock == kLockHeld) {
                // Another program may have put a new file under the name between the
                // open and the link: then the second name is of a file not locked
                // here, and it goes again before anyone could take it for a killed
                // run's.
                struct stat named;
                if (::fstatat(directory, name.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                    named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) {
                    ::unlinkat(directory, name.name.c_str(), 0);
                    freeSlot(slot);
                    continue;
                }
            } else {
                lockSecondName(slot, directory, name.name);
            }
            dosScratch = name.dos;
            return kDosLinked;
        }
        int error = errno;
        freeSlot(slot);
        if (error == EEXIST) continue;
        // A file that another program renames a new one over while it is being
        // linked has no names left, and the link fails as if there were no file:
        // the name is looked up again, for the file it names now.
        struct stat info;
        if (error == ENOENT) {
            if (::fstatat(directory, existingName, &info, AT_SYMLINK_NOFOLLOW) != 0) return kDosNoSource;
            continue;
        }
        // File systems without hard links (FAT, some network shares) say so in
        // one of these ways.
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK) return kDosNoLinks;
        return kDosLinkFailed;
    }
    return kDosLinkFailed;
}

int dosReplace(const std::string& dosFrom, const std::string& dosTo) {
    std::string from = hostPath(dosFrom);
    std::string to = hostPath(dosTo);
    Place source, destination;
    placeOf(from, source);
    placeOf(to, destination);
    if (source.directory < 0 || destination.directory < 0) return -1;
    const char* fromName = source.name.c_str();
    SignalsBlocked blocked;
    struct stat before;
    // A rename over the old file, not a swap with it and a removal: a rename over a
    // file is what ext4, XFS and btrfs recognise as a replace, and they put the new
    // file's data on its way to the disk before the rename (about 10 ms for 50 MB),
    // so that after a power cut the name holds the old picture or the new one. A swap
    // would save those milliseconds and could leave the name empty, the old file gone.
    if (::fstatat(source.directory, fromName, &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::renameat(source.directory, fromName, destination.directory, destination.name.c_str()) != 0)
        return -1;
    noteEntryRemoved(from);
    noteEntryMade(to, EntryKind::file);
    // Renaming a name onto another name of the same file does nothing (POSIX): the
    // second name of an old target that some other conversion has already made the
    // backup stays, and is removed here, so the rename has the effect asked for.
    struct stat after;
    if (::fstatat(source.directory, fromName, &after, AT_SYMLINK_NOFOLLOW) == 0 && after.st_dev == before.st_dev &&
        after.st_ino == before.st_ino)
        ::unlinkat(source.directory, fromName, 0);
    freeSlot(findSlot(from));
    return 0;
}

void dosRemoveScratch(const std::string& dosScratch) {
    if (dosScratch.empty()) return;
    std::string host = hostPath(dosScratch);
    SignalsBlocked blocked;
    int slot = findSlot(host);
    if (slot < 0) return;
    unlinkSlot(slot);
    freeSlot(slot);
}

// Whether any scratch file or made folder is registered. Read without blocking the
// signals: only this thread registers, and the handler only ever clears, so an empty
// registry stays empty while it is looked at.
static bool anythingRegistered() {
    if (foldersMade > 0) return true;
    for (int i = 0; i < kSlots; ++i)
        if (slotPath[i] != nullptr) return true;
    return false;
}

void removeScratchFiles() {
    if (!anythingRegistered()) return;
    SignalsBlocked blocked;
    for (int i = 0; i < kSlots; ++i) {
        if (slotPath[i] == nullptr) continue;
        unlinkSlot(i);
        freeSlot(i);
    }
    removeFolders(false);
}

void setMakeMissingFolders(bool make) { makeMissingFolders = make; }

void keepMadeFolders() {
    if (foldersMade == 0) return;
    SignalsBlocked blocked;
    while (foldersMade > 0) {
        int last = foldersMade - 1;
        char* path = folderPath[last];
        folderPath[last] = nullptr;
        foldersMade = last;
        std::free(path);
    }
}

void removeMadeFolders() {
    if (foldersMade == 0) return;
    SignalsBlocked blocked;
    removeFolders(false);
}

void removeScratchFilesInSignal() {
    // The copies are not freed: free is not safe in a signal handler, and the
    // program ends right after.
    for (int i = 0; i < kSlots; ++i) {
        if (slotPath[i] == nullptr) continue;
        unlinkSlot(i);
        slotPath[i] = nullptr;
    }
    removeFolders(true);
}
