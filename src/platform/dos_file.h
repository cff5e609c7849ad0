// MS-DOS file services on the host: buffered streams in binary or text mode,
// streams whose bytes go to a callback, delete, and a file's date and time in the
// packed DOS form. Paths are DOS-style and mapped by hostPath (dos_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

// Where the bytes of a stream that has no host file go: each write hands on its
// bytes with the offset in the stream they belong at, and says whether they were
// taken. A write not taken leaves the stream in its error state.
using DosSinkWrite = std::function<bool(long offset, const void* data, std::size_t size)>;

struct DosFile {
    std::FILE* fp = nullptr;   // the host stream
    bool textMode = false;     // "\n" is written as CR LF
    bool writeAtFailed = false;  // a dosWriteAt failed (the host stream cannot hold that)
    bool stampPending = false; // a date and time to give the file when it is closed
    bool borrowed = false;     // the host stream stays its owner's: closing leaves it open
    uint16_t stampDate = 0;
    uint16_t stampTime = 0;
    std::unique_ptr<char[]> buffer;  // the stream buffer given by dosSetBuffer
    DosSinkWrite sink;         // a stream of no host file (fp is null): where its bytes go
    long sinkAt = 0;           // its offset that the next write goes to
    long sinkEnd = 0;          // the end of the last byte it has been given
    bool sinkFailed = false;   // the sink refused a write
    // What the open learnt of the file in its one look (dosOpen, dosOpenHost): the
    // file it is and whether it is a regular one never change while it is open; its
    // size is kept for a stream that only reads (-1: ask the file).
    bool opened = false;
    bool regular = false;
    uint64_t device = 0, inode = 0;
    long readSize = -1;
};

// Closes the stream (silently) when the owner lets go of it.
struct DosFileCloser {
    void operator()(DosFile* file) const;
};
using DosFilePtr = std::unique_ptr<DosFile, DosFileCloser>;

// Opens with a C mode text: "rb", "wb", "w" (text) and the like. Nothing on failure.
DosFilePtr dosOpen(const char* dosPath, const char* mode);
// The same for a path of the host, as it is (a file the directory search found).
DosFilePtr dosOpenHost(const std::string& host, const char* mode);

// Takes over a host stream opened elsewhere (a plain host path, or memory through
// fmemopen) as a binary stream; nothing for a null stream.
DosFilePtr dosAdopt(std::FILE* stream);
// Reads and writes through a host stream that stays its owner's: closing the DosFile
// neither flushes nor closes the stream. Nothing for a null stream.
DosFilePtr dosBorrow(std::FILE* stream);

// A stream that writes into the sink instead of a file, in binary or text mode.
// Each write is handed on at once, whole, so a write the sink refuses fails where
// it is made (and leaves the stream in its error state); seeks move the offset of
// the next write, a seek from the end counting from the last byte given. It reads
// nothing and has no date, no size on disk and no buffer. Nothing for no sink.
DosFilePtr dosOpenSink(DosSinkWrite sink, bool textMode);

// Full buffering with a buffer of the given size (a sink's stream stays unbuffered).
void dosSetBuffer(DosFile& file, std::size_t size);

std::size_t dosRead(void* data, std::size_t size, std::size_t count, DosFile& file);
std::size_t dosWrite(const void* data, std::size_t size, std::size_t count, DosFile& file);
// printf into the stream (text mode applies); the number of bytes or -1.
int dosPrintf(DosFile& file, const char* format, ...);
int dosSeek(DosFile& file, long offset, int whence);
// Writes count items of size bytes at the given offset of a binary stream, after
// what the stream holds, without moving the stream's own position: one system call
// where a seek and a write would take two and a copy. The number of whole items
// written; a failure also leaves the stream in its error state.
std::size_t dosWriteAt(const void* data, std::size_t size, std::size_t count, DosFile& file, long offset);
int dosFlush(DosFile& file);
bool dosError(const DosFile& file);

// Flushes, gives the file a date and time set by dosSetStamp, and closes it.
// 0 when every step succeeded.
int dosClose(DosFilePtr& file);

// The size in bytes of the file the stream is open on, or -1.
long dosFileSize(const DosFile& file);
// Whether the stream is open on a regular file (not a pipe, a device or a socket),
// whose first bytes can be looked at and read again by opening it again.
bool dosIsRegularFile(const DosFile& file);

// Whether the path names the very file the stream is open on (through any name or
// link); false when the path names no file.
bool dosIsSameFile(const DosFile& file, const char* dosPath);

int dosRemove(const char* dosPath);

// The file's date and time as DOS packs them: date = (year - 1980) * 512 +
// month * 32 + day; time = hours * 2048 + minutes * 32 + seconds / 2, local time.
// 0, or a DOS error code (6: invalid handle).
int dosGetStamp(const DosFile& file, uint16_t& date, uint16_t& time);
// The DOS date and time (local) of a moment in seconds since 1970 (UTC), the years
// held to 1980..2107 as the file's are; false when the C library cannot say.
bool dosStampOf(int64_t seconds, uint16_t& date, uint16_t& time);
// A packed DOS date and time as the parts of a local time, for mktime: the year
// counted from 1900, the month from 0, the seconds doubled, and whether summer time
// applies left to mktime (tm_isdst -1). A date that names no day is not checked.
std::tm dosStampParts(uint16_t date, uint16_t time);
// The moment (seconds since 1970, UTC) of a packed DOS date and time read as local
// time, as mktime gives it for dosStampParts; -1 when it cannot say. The last stamp
// asked for is remembered with the TZ it was asked under, so that the output's
// date and its PNG time, which ask for the same stamp, make the C library look at
// the zone's file once.
std::time_t dosStampMoment(uint16_t date, uint16_t time);
// Remembers the date and time for the file; like DOS, the file carries them once it
// is closed, whatever is written after this call.
int dosSetStamp(DosFile& file, uint16_t date, uint16_t time);

// The DOS error code of the last failed date and time call, 0 if none failed.
int dosLastError();
