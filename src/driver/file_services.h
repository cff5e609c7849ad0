// File and memory services that every part of the program leans on: zeroed
// allocation that reports failure, opening with a message, writing with a hard stop
// on a short write, output names, output files made under a temporary name and
// committed with a backup of the old target, and a file's DOS date and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "platform/dos_file.h"

// --- Memory ---------------------------------------------------------------------

// A block may hold at most 65535 bytes. The size of an item is counted as the DOS
// program counted it (a pixel word 4 bytes, a row reference 4 bytes), so that the
// same pictures fit or fail whatever the host's pointer size. On failure the message
// with count and size is printed and the caller gets nothing.
bool allocationAllowed(uint16_t count, uint16_t size);
void warnNoMemory(uint16_t count, uint16_t size);

template <class T>
std::unique_ptr<T[]> callocOrWarn(uint16_t count, uint16_t size = sizeof(T)) {
    if (!allocationAllowed(count, size)) {
        warnNoMemory(count, size);
        return nullptr;
    }
    std::unique_ptr<T[]> block(new (std::nothrow) T[count == 0 ? 1 : count]());
    if (!block) warnNoMemory(count, size);
    return block;
}

// Tests refuse chosen allocations: the filter sees each request and returns false
// to make it fail as if memory had run out. nullptr removes the filter.
void setAllocationFilter(bool (*filter)(uint16_t count, uint16_t size));

// --- Streams --------------------------------------------------------------------

// Opens the file; on failure prints "cannot open" with the path and gives nothing.
DosFilePtr fopenOrWarn(const char* path, const char* mode);

// Writes count items; on a short write prints the write-error message and ends the
// program with status 1 (an output under a temporary name leaves its target as it
// was). Gives the item count.
std::size_t fwriteOrExit(const void* data, std::size_t size, std::size_t count, DosFile& stream);
// The same for a write at an offset of the file (dosWriteAt).
std::size_t writeAtOrExit(const void* data, std::size_t size, std::size_t count, DosFile& stream, long offset);

// Flushes and closes an output stream; a failure there is a failed write: the
// message, and the program ends with status 1.
void closeOrExit(DosFilePtr& stream);

// --- Names ----------------------------------------------------------------------

// Position just after the last ':', '/' or '\' of the path (0 when there is none);
// a '\' that is the second byte of a double-byte character is no separator.
std::size_t fileNamePart(const std::string& path);

// Sets the extension: the text after the extension dot is replaced, or "." and the
// extension are appended when there is none.
void replaceExtension(std::string& path, const char* extension);
// Appends "." and the extension only when the name has no extension at all.
void addDefaultExtension(std::string& path, const char* extension);

// --- Output files ---------------------------------------------------------------

// Opens a temporary file "vxq$$000.bak" .. "vxq$$009.bak" in the target's directory
// for binary writing, the first that can be opened, and gives its path in tempPath.
// Nothing when none can be opened.
DosFilePtr createOutputFile(const std::string& target, std::string& tempPath);

// Keeps an existing target as its ".bak" namesake and moves the temporary file to the
// target. 0 when the last rename succeeded.
int finishOutputFile(const std::string& tempPath, const std::string& target);

// The end of a writer that used a temporary file: the stream is flushed (a failure
// is a failed write: message, status 1, nothing committed), the file gets its date,
// is moved into place by finishOutputFile and closed. The file stays held until it
// carries the target's name, so no other program can take the temporary name in
// between.
void commitOutputFile(DosFilePtr& stream, const std::string& tempPath, const std::string& target);

// Gives up an output that used a temporary file: closes and removes the temporary
// file; the target is not touched.
void discardOutputFile(DosFilePtr& stream, const std::string& tempPath);

// --- Dates ----------------------------------------------------------------------

int getFileStamp(const DosFile& file, uint16_t& date, uint16_t& time);
int setFileStamp(DosFile& file, uint16_t date, uint16_t time);
