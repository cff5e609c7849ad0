// Scratch files: unique hidden names made exclusively, a registry that a signal
// handler can empty, and the renames that put a scratch file in place.
#include "platform/scratch_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos_path.h"

namespace {

// Scratch files alive at once: a conversion holds an output, its info file and the
// second names of the old targets; the rest is room for callers that make many.
constexpr int kSlots = 64;
constexpr std::size_t kSuffixLength = 6;
constexpr std::size_t kNameMax = 255;
// A long name's scratch files use this stem, so that the suffix still fits.
constexpr const char* kShortStem = ".tovix";

// The registry, read by the signal handler: a slot holds a heap copy of the host
// path, set and cleared with the signals blocked, so the handler only ever sees a
// whole path or none.
char* volatile slotPath[kSlots];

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

// Takes a free slot for the host path; -1 when none is free.
int claimSlot(const std::string& host) {
    for (int i = 0; i < kSlots; ++i) {
        if (slotPath[i] != nullptr) continue;
        char* copy = ::strdup(host.c_str());
        if (copy == nullptr) return -1;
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
};

ScratchName scratchNameBeside(const std::string& dosPath) {
    std::size_t split = dosNamePart(dosPath);
    std::string host = hostPath(dosPath);
    std::size_t slash = host.find_last_of('/');
    std::string hostDir = slash == std::string::npos ? "" : host.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    std::string stem = base.size() + 2 + kSuffixLength <= kNameMax ? "." + base : std::string(kShortStem);
    char suffix[kSuffixLength + 1];
    randomSuffix(suffix);
    std::string name = stem + "." + suffix;
    return ScratchName{dosPath.substr(0, split) + name, hostDir + name};
}

constexpr int kAttempts = 100;

}  // namespace

NameKind dosNameKind(const std::string& dosPath) {
    struct stat info;
    if (::lstat(hostPath(dosPath).c_str(), &info) != 0) return NameKind::none;
    return S_ISREG(info.st_mode) ? NameKind::regular : NameKind::other;
}

DosFilePtr dosCreateScratch(const std::string& dosTarget, bool textMode, std::string& dosScratch) {
    dosScratch.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ScratchName name = scratchNameBeside(dosTarget);
        int fd = -1;
        {
            SignalsBlocked blocked;
            int slot = claimSlot(name.host);
            if (slot < 0) return nullptr;
            fd = ::open(name.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) freeSlot(slot);
        }
        if (fd < 0) {
            if (errno == EEXIST) continue;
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
    std::string existing = hostPath(dosExisting);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ScratchName name = scratchNameBeside(dosExisting);
        SignalsBlocked blocked;
        int slot = claimSlot(name.host);
        if (slot < 0) return kDosLinkFailed;
        if (::link(existing.c_str(), name.host.c_str()) == 0) {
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
            if (::lstat(existing.c_str(), &info) != 0) return kDosNoSource;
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
    SignalsBlocked blocked;
    struct stat before;
    // A rename over the old file, not a swap with it and a removal: a rename over a
    // file is what ext4, XFS and btrfs recognise as a replace, and they put the new
    // file's data on its way to the disk before the rename (about 10 ms for 50 MB),
    // so that after a power cut the name holds the old picture or the new one. A swap
    // would save those milliseconds and could leave the name empty, the old file gone.
    if (::lstat(from.c_str(), &before) != 0 || ::rename(from.c_str(), to.c_str()) != 0) return -1;
    // Renaming a name onto another name of the same file does nothing (POSIX): the
    // second name of an old target that some other conversion has already made the
    // backup stays, and is removed here, so the rename has the effect asked for.
    struct stat after;
    if (::lstat(from.c_str(), &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino)
        ::unlink(from.c_str());
    freeSlot(findSlot(from));
    return 0;
}

void dosRemoveScratch(const std::string& dosScratch) {
    if (dosScratch.empty()) return;
    std::string host = hostPath(dosScratch);
    SignalsBlocked blocked;
    int slot = findSlot(host);
    if (slot < 0) return;
    ::unlink(host.c_str());
    freeSlot(slot);
}

void removeScratchFiles() {
    SignalsBlocked blocked;
    for (int i = 0; i < kSlots; ++i) {
        if (slotPath[i] == nullptr) continue;
        ::unlink(slotPath[i]);
        freeSlot(i);
    }
}

void removeScratchFilesInSignal() {
    // The copies are not freed: free is not safe in a signal handler, and the
    // program ends right after.
    for (int i = 0; i < kSlots; ++i) {
        char* path = slotPath[i];
        if (path == nullptr) continue;
        slotPath[i] = nullptr;
        ::unlink(path);
    }
}
