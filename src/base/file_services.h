// File and memory services that every part of the program leans on: zeroed
// allocation under the 64 KB rule, opening and writing that report their failures,
// output names, output files made under a temporary name and committed with a
// backup of the old target (or handed to a sink in place of files), and a file's
// DOS date and time. Failures are events for the caller's sink (events.h) and
// results; nothing here prints or ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "base/events.h"
#include "base/memory_hooks.h"
#include "platform/dos_file.h"
#include "platform/scratch_files.h"

// --- Memory ---------------------------------------------------------------------

// A block may hold at most 65535 bytes. The size of an item is counted as the DOS
// program counted it (a pixel word 4 bytes, a row reference 4 bytes), so that the
// same pictures fit or fail whatever the host's pointer size. On failure the sink
// hears of it (noMemory with count and size) and the caller gets nothing.
bool allocationAllowed(uint16_t count, uint16_t size);

// A zero-filled block of items of T (at least one), allowed and told as count items
// of size bytes. items is count unless the block is counted in other units than its
// type (count * size bytes) or has spare items after those it counts.
template <class T>
std::unique_ptr<T[]> callocOrReport(uint16_t count, uint16_t size, const EventSink& events, std::size_t items) {
    std::unique_ptr<T[]> block;
    if (allocationAllowed(count, size)) block.reset(new (std::nothrow) T[items == 0 ? 1 : items]());
    if (!block) report(events, Event::noMemory, count, size);
    return block;
}

template <class T>
std::unique_ptr<T[]> callocOrReport(uint16_t count, uint16_t size, const EventSink& events) {
    return callocOrReport<T>(count, size, events, count);
}

// The same rule for a block of a picture, taken from the picture's hooks.
template <class T>
Block<T> blockOrReport(const MemoryHooks* hooks, uint16_t count, uint16_t size, const EventSink& events,
                       std::size_t items) {
    Block<T> block(nullptr, BlockRelease<T>{hooks});
    if (allocationAllowed(count, size)) block = allocateBlock<T>(hooks, items == 0 ? 1 : items);
    if (!block) report(events, Event::noMemory, count, size);
    return block;
}

template <class T>
Block<T> blockOrReport(const MemoryHooks* hooks, uint16_t count, uint16_t size, const EventSink& events) {
    return blockOrReport<T>(hooks, count, size, events, count);
}

// Tests refuse chosen allocations: the filter sees each request and returns false
// to make it fail as if memory had run out. nullptr removes the filter.
void setAllocationFilter(bool (*filter)(uint16_t count, uint16_t size));

// --- Streams --------------------------------------------------------------------

// Opens the file; on failure reports cannotOpen with the path and gives nothing.
DosFilePtr openOrReport(const char* path, const char* mode, const EventSink& events);

// Writes count items; false after reporting writeError when fewer were written.
bool writeOrReport(const void* data, std::size_t size, std::size_t count, DosFile& stream, const EventSink& events);
// The same for a write at an offset of the file (dosWriteAt).
bool writeAtOrReport(const void* data, std::size_t size, std::size_t count, DosFile& stream, long offset,
                     const EventSink& events);

// Flushes and closes an output stream; false after reporting writeError when that
// failed.
bool closeOrReport(DosFilePtr& stream, const EventSink& events);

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

// Whether an old target is kept as its ".bak" namesake when the output replaces it
// (TIF, BMP, PNG, RGB and Q0), or simply replaced (PMT, PMY, DJP and the info
// files). Each format's writer row says which (FormatWriter::backup).
enum class Backup : bool { none, keep };

// Where outputs go in place of files: write takes size bytes for the offset of
// the output of that name (false when it cannot, as a full disk cannot), and commit
// says that the output is complete and in place, as the commit of a file does. An
// output whose writes failed, or that is given up, is never committed. The sink
// belongs to its caller and outlives every output made in it.
struct OutputSink {
    bool (*write)(void* user, const std::string& name, long offset, const void* data, std::size_t size) = nullptr;
    void (*commit)(void* user, const std::string& name) = nullptr;
    void* user = nullptr;
};

// Outputs kept in memory: each output's bytes by name as they are written, and the
// outputs committed. At most `room` bytes are taken in all: the write that would
// pass it is refused, as a full disk refuses it, and so is every write after it. A
// gap that a write at an offset leaves is zeros, as in a file.
struct MemoryOutput {
    std::map<std::string, std::string> written;    // every output begun, committed or not
    std::map<std::string, std::string> committed;  // the outputs put in place, as they are there
    uint64_t room = UINT64_MAX;
    uint64_t taken = 0;  // the bytes taken so far
    bool full = false;   // a write has been refused
};
OutputSink memoryOutputSink(MemoryOutput& output);

// An output being made: written under a temporary name of its own in the target's
// directory and given the target's name only when it is complete, or written into a
// sink under the target's name and committed there. Letting go of it before the
// commit removes the temporary file; the target is never touched then.
struct OutputFile {
    DosFilePtr stream;     // open on the temporary file (or into the sink) until the commit closes it
    std::string tempPath;  // the temporary file; empty once committed or removed, and in a sink
    std::string target;    // the name it takes
    Backup backup = Backup::none;
    const OutputSink* sink = nullptr;  // the sink it is written into, or none for a file
    EventSink events;      // where its failures are told

    OutputFile() = default;
    OutputFile(OutputFile&&) = default;
    OutputFile& operator=(OutputFile&&) = default;
    ~OutputFile();
};

// The ".bak" namesake of a target.
std::string backupNameOf(const std::string& target);

// Creates the output's temporary file beside the target (text mode writes "\n" as
// CR LF). A target that is not a regular file (a directory, a link, a device), or,
// for an output that keeps a backup, such a ".bak" name, is refused: cannotOpen
// names it and nothing is made; so does a temporary file that cannot be created.
// A target or ".bak" name longer than the system takes (hostNameFits) is refused
// with nameTooLong. False on failure.
bool createOutputFile(OutputFile& output, const std::string& target, Backup backup, const EventSink& events,
                      bool textMode = false);

// Makes the output in the sink instead, under the target's name: nothing is made on
// disk, and the commit tells the sink's commit. False (after cannotOpen with the
// name) only for a sink without its operations.
bool createOutputIn(const OutputSink& sink, OutputFile& output, const std::string& target, const EventSink& events,
                    bool textMode = false);

// Flushes and closes the output's stream; false after reporting writeError when that
// failed. The file carries its date from here on.
bool finishOutputStream(OutputFile& output);

// Puts finished outputs in place as one: each old target that keeps a backup becomes
// its ".bak" namesake through a second name (a hard link; a rename where the file
// system has none), then each temporary file is renamed over its target in one step,
// so a target's name never goes missing. The stop signals wait meanwhile. When a
// step fails, cannotOpen names the file it concerned, what was already done is
// undone, every temporary file is removed, and refused is given. Streams still open
// are finished first: a failure there reports writeError and gives writeFailed,
// with every temporary file removed as well. Outputs in a sink are in place once
// their streams are finished: their sink's commit hears of each after the files
// are placed.
// (A display's key loop may also end the run: stopped.)
enum class OutputResult { done, refused, writeFailed, stopped };
OutputResult commitOutputFiles(OutputFile* const* outputs, std::size_t count);
// A process that makes outputs for another (a job of --jobs) waits at the gate,
// once its outputs are written and before they are put in place, until it is their
// turn; the gate is told which outputs they are. A gate that finds them given up
// ends the process and does not return. No gate by default.
void setCommitGate(void (*gate)(OutputFile* const* outputs, std::size_t count));
OutputResult commitOutputFile(OutputFile& output);

// Gives up an output: closes and removes its temporary file.
void discardOutputFile(OutputFile& output);

// --- Dates ----------------------------------------------------------------------

int getFileStamp(const DosFile& file, uint16_t& date, uint16_t& time);
int setFileStamp(DosFile& file, uint16_t date, uint16_t time);
