// Output files made under a temporary name and committed whole with a backup of
// the old target, or handed to a sink in place of files; a group of outputs (a
// picture and its info file) committed as one. Failures are events for the
// output's sink (events.h) and results; nothing here prints or ends the program.
#pragma once

#include <cstddef>
#include <string>

#include "base/events.h"
#include "platform/dos_file.h"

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
