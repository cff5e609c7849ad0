// MS-DOS file streams on host stdio: text-mode line ends, held scratch files,
// streams over a callback, DOS-style delete, and the packed date and time of an
// open file.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/directory_tables.h"
#include "platform/dos_path.h"
#include "platform/per_thread.h"

namespace {

// Written when dosGetStamp or dosSetStamp fails; a later success does not reset it, so
// dosLastError keeps giving the last failure.
int lastDosError = 0;

constexpr int kInvalidHandle = 6;

// Applies a pending date and time to the open file: mktime reads the packed local
// time.
int applyStamp(DosFile& file) {
    std::time_t when = dosStampMoment(file.stampDate, file.stampTime);
    if (when == static_cast<std::time_t>(-1)) return -1;
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::futimens(::fileno(file.fp), times);
}

// Hands a sink its bytes at the stream's offset; a refused write puts the stream in
// its error state.
bool putIntoSink(DosFile& file, const void* data, std::size_t size) {
    if (!file.sink(file.sinkAt, data, size)) {
        file.sinkFailed = true;
        return false;
    }
    file.sinkAt += static_cast<long>(size);
    file.sinkEnd = std::max(file.sinkEnd, file.sinkAt);
    return true;
}

}  // namespace

void DosFileCloser::operator()(DosFile* file) const {
    if (file == nullptr) return;
    // dosClose takes the pointer by reference and releases it, so owned is empty when it goes out
    // of scope and this operator does not run a second time for the same file.
    DosFilePtr owned(file);
    // Errors at this point have nobody to tell: the owner gave up the stream.
    dosClose(owned);
}

DosFilePtr dosOpen(const char* dosPath, const char* mode) { return dosOpenHost(hostPath(dosPath), mode); }

DosFilePtr dosOpenHost(const std::string& host, const char* mode) {
    std::string hostMode;
    bool text = true;
    for (const char* m = mode; *m != '\0'; ++m) {
        if (*m == 'b') text = false;
        else if (*m != 't') hostMode += *m;
    }
    hostMode += 'b';
    bool writing = hostMode.find_first_of("wa+") != std::string::npos;
    std::FILE* fp = std::fopen(host.c_str(), hostMode.c_str());
    if (fp == nullptr) return nullptr;
    struct stat info;
    if (::fstat(::fileno(fp), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(fp);
        return nullptr;
    }
    if (writing) noteEntryMade(host, EntryKind::file);
    DosFilePtr file(new DosFile);
    file->fp = fp;
    file->textMode = text && writing;
    file->opened = true;
    file->regular = S_ISREG(info.st_mode);
    file->device = static_cast<uint64_t>(info.st_dev);
    file->inode = static_cast<uint64_t>(info.st_ino);
    if (!writing) {
        file->readSize = static_cast<long>(info.st_size);
        // The buffer the C library would make of the same size, given here so that it
        // need not look at the file again to choose it.
        dosSetBuffer(*file, info.st_blksize > 0 ? static_cast<std::size_t>(info.st_blksize) : BUFSIZ);
    }
    return file;
}

DosFilePtr dosOpenSink(DosSinkWrite sink, bool textMode) {
    if (!sink) return nullptr;
    DosFilePtr file(new DosFile);
    file->sink = std::move(sink);
    file->textMode = textMode;
    return file;
}

void dosSetBuffer(DosFile& file, std::size_t size) {
    if (size == 0 || file.sink) return;
    // The stream may still hold data in the buffer it has: it writes that out while
    // taking the new one, so the old buffer is freed only afterwards (and kept when
    // the stream refuses the new one).
    std::unique_ptr<char[]> fresh(new char[size]);
    if (std::setvbuf(file.fp, fresh.get(), _IOFBF, size) == 0) file.buffer = std::move(fresh);
}

std::size_t dosRead(void* data, std::size_t size, std::size_t count, DosFile& file) {
    if (file.sink) return 0;
    return std::fread(data, size, count, file.fp);
}

std::size_t dosWrite(const void* data, std::size_t size, std::size_t count, DosFile& file) {
    const char* bytes = static_cast<const char*>(data);
    if (file.sink) {
        // One write is one hand-over, its line ends made CR LF first in text mode.
        std::string text(bytes, size * count);
        if (file.textMode)
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                text.insert(at, 1, '\r');
        return text.empty() || putIntoSink(file, text.data(), text.size()) ? count : 0;
    }
    if (!file.textMode) return std::fwrite(data, size, count, file.fp);
    std::size_t items = 0;
    for (; items < count; ++items) {
        for (std::size_t i = 0; i < size; ++i) {
            char c = bytes[items * size + i];
            if (c == '\n' && std::fputc('\r', file.fp) == EOF) return items;
            if (std::fputc(c, file.fp) == EOF) return items;
        }
    }
    return items;
}

int dosPrintf(DosFile& file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first pass only measures. It uses up args, so va_start must run again before the second
    // pass.
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) return -1;
    // One byte more than the length, for the terminating zero that vsnprintf writes; dosWrite is
    // not given that byte.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    std::size_t written = dosWrite(text.data(), 1, static_cast<std::size_t>(length), file);
    return written == static_cast<std::size_t>(length) ? length : -1;
}

// textMode stays false, so bytes go out unchanged, and dosClose will close the stream because
// borrowed stays false too.
DosFilePtr dosAdopt(std::FILE* stream) {
    if (stream == nullptr) return nullptr;
    DosFilePtr file(new DosFile);
    file->fp = stream;
    return file;
}

DosFilePtr dosBorrow(std::FILE* stream) {
    DosFilePtr file = dosAdopt(stream);
    if (file) file->borrowed = true;
    return file;
}

int dosSeek(DosFile& file, long offset, int whence) {
    if (!file.sink) return std::fseek(file.fp, offset, whence);
    long from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.sinkAt : file.sinkEnd;
    if (offset < -from) return -1;
    file.sinkAt = from + offset;
    return 0;
}

std::size_t dosWriteAt(const void* data, std::size_t size, std::size_t count, DosFile& file, long offset) {
    if (size == 0 || count == 0) return 0;
    if (file.textMode || offset < 0 || (!file.sink && std::fflush(file.fp) != 0)) {
        file.writeAtFailed = true;
        return 0;
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t total = size * count;
    if (file.sink) {
        // The sink takes the bytes at their offset; the stream's own offset stays.
        long at = file.sinkAt;
        file.sinkAt = offset;
        bool taken = putIntoSink(file, bytes, total);
        file.sinkAt = at;
        if (!taken) file.writeAtFailed = true;
        return taken ? count : 0;
    }
    std::size_t done = 0;
    while (done < total) {
        ssize_t n = ::pwrite(::fileno(file.fp), bytes + done, total - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done < total) file.writeAtFailed = true;
    return done / size;
}

int dosFlush(DosFile& file) {
    if (file.sink) return file.sinkFailed ? -1 : 0;
    return std::fflush(file.fp);
}

bool dosError(const DosFile& file) {
    if (file.sink) return file.sinkFailed || file.writeAtFailed;
    return file.writeAtFailed || std::ferror(file.fp) != 0;
}

int dosClose(DosFilePtr& file) {
    if (!file) return 0;
    DosFile* raw = file.release();
    int result = 0;
    if (raw->sink) {
        // Everything has reached the sink: only what it refused is left to tell.
        result = dosError(*raw) ? -1 : 0;
        delete raw;
        return result;
    }
    if (raw->borrowed) {
        result = std::ferror(raw->fp) || raw->writeAtFailed ? -1 : 0;
        delete raw;
        return result;
    }
    if (std::fflush(raw->fp) != 0 || std::ferror(raw->fp) || raw->writeAtFailed) result = -1;
    if (raw->stampPending) applyStamp(*raw);  // like DOS, a date that cannot be set is no error
    if (std::fclose(raw->fp) != 0) result = -1;
    delete raw;
    return result;
}

long dosFileSize(const DosFile& file) {
    if (file.fp == nullptr) return -1;
    if (file.readSize >= 0) return file.readSize;
    struct stat info;
    if (::fstat(::fileno(file.fp), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

bool dosIsRegularFile(const DosFile& file) {
    if (file.fp == nullptr) return false;
    if (file.opened) return file.regular;
    struct stat info;
    return ::fstat(::fileno(file.fp), &info) == 0 && S_ISREG(info.st_mode);
}

bool dosIsSameFile(const DosFile& file, const char* dosPath) {
    if (file.fp == nullptr) return false;
    uint64_t device = file.device, inode = file.inode;
    struct stat info;
    if (!file.opened) {
        if (::fstat(::fileno(file.fp), &info) != 0) return false;
        device = static_cast<uint64_t>(info.st_dev);
        inode = static_cast<uint64_t>(info.st_ino);
    }
    // The name is looked up each time: it may name another file by now.
    if (::stat(hostPath(dosPath).c_str(), &info) != 0) return false;
    return static_cast<uint64_t>(info.st_dev) == device && static_cast<uint64_t>(info.st_ino) == inode;
}

int dosRemove(const char* dosPath) {
    std::string host = hostPath(dosPath);
    struct stat info;
    if (::lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
    if (::unlink(host.c_str()) != 0) return -1;
    noteEntryRemoved(host);
    return 0;
}

// Example: date 7783 is 15 * 512 + 3 * 32 + 7, which gives tm_year 95, tm_mon 2 and tm_mday 7,
// that is 7 March 1995. Time 28079 gives 13:45:30.
std::tm dosStampParts(uint16_t date, uint16_t time) {
    std::tm parts{};
    parts.tm_year = ((date >> 9) & 0x7F) + 80;
    parts.tm_mon = ((date >> 5) & 0x0F) - 1;
    parts.tm_mday = date & 0x1F;
    parts.tm_hour = (time >> 11) & 0x1F;
    parts.tm_min = (time >> 5) & 0x3F;
    parts.tm_sec = (time & 0x1F) * 2;  // DOS keeps seconds in steps of two
    parts.tm_isdst = -1;
    return parts;
}

std::time_t dosStampMoment(uint16_t date, uint16_t time) {
    // Per thread: a host of the library may ask on several.
    struct Remembered {
        bool known = false;
        uint16_t date = 0, time = 0;
        bool zoneSet = false;
        std::string zone;
        std::time_t moment = -1;
    };
    TOVIX_PER_THREAD Remembered last;
    const char* zone = std::getenv("TZ");
    if (last.known && last.date == date && last.time == time && last.zoneSet == (zone != nullptr) &&
        (zone == nullptr || last.zone == zone))
        return last.moment;
    std::tm parts = dosStampParts(date, time);
    last.moment = std::mktime(&parts);
    last.known = true;
    last.date = date;
    last.time = time;
    last.zoneSet = zone != nullptr;
    last.zone = zone != nullptr ? zone : "";
    return last.moment;
}

bool dosStampOf(int64_t seconds, uint16_t& date, uint16_t& time) {
    std::tm parts{};
    const std::time_t moment = static_cast<std::time_t>(seconds);
    if (::localtime_r(&moment, &parts) == nullptr) return false;
    int year = parts.tm_year + 1900;
    if (year < 1980) year = 1980;
    if (year > 2107) year = 2107;
    date = static_cast<uint16_t>((year - 1980) * 512 + (parts.tm_mon + 1) * 32 + parts.tm_mday);
    time = static_cast<uint16_t>(parts.tm_hour * 2048 + parts.tm_min * 32 + parts.tm_sec / 2);
    return true;
}

int dosGetStamp(const DosFile& file, uint16_t& date, uint16_t& time) {
    struct stat info;
    if (file.fp == nullptr || ::fstat(::fileno(file.fp), &info) != 0 || !dosStampOf(info.st_mtime, date, time)) {
        lastDosError = kInvalidHandle;
        return kInvalidHandle;
    }
    return 0;
}

int dosSetStamp(DosFile& file, uint16_t date, uint16_t time) {
    if (file.fp == nullptr) {
        lastDosError = kInvalidHandle;
        return kInvalidHandle;
    }
    // Only noted here; dosClose applies it after the last flush. A second call before that
    // replaces the first.
    file.stampPending = true;
    file.stampDate = date;
    file.stampTime = time;
    return 0;
}

int dosLastError() { return lastDosError; }
