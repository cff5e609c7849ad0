// Files that live only while an output is being made: the output under its
// temporary name, and the second name an old output holds while it becomes the
// backup. Each gets a fresh name of its own beside the file it stands for, hidden
// and marked as ours (".X.BMP.tovix-k3Qz9a", scratch_names.h), created
// exclusively, so that it never opens or links to a file that was there before,
// and any number of running conversions can share one directory. Every scratch file
// is registered until it is renamed into place or removed; the program's own exits
// and its stop signals remove whatever is still registered (removeScratchFiles), so
// nothing is left behind.
//
// A run killed outright (SIGKILL, a crash, a power cut) cannot remove its files, so
// each scratch file is locked (flock) while it lives, and a run about to write a
// target first removes the target's scratch files that nobody holds and whose last
// change is more than a minute old.
//
// Paths are DOS-style (dos_path.h); the scratch name's directory prefix is that of
// the file it stands for.
#pragma once

#include <string>

#include "platform/dos_file.h"

// While one lives, the folder of each name that the calls below open is held open
// and used again by the calls that follow on the same thread, so that the steps of
// one output's creation or commit open each folder once; the outermost scope closes
// them. A folder is found again by its path: a scope is kept to steps that belong
// together, never across pictures (a folder made for an output may be removed and
// made again between them).
class DosFolderScope {
public:
    DosFolderScope();
    ~DosFolderScope();
    DosFolderScope(const DosFolderScope&) = delete;
    DosFolderScope& operator=(const DosFolderScope&) = delete;
};

// What a name stands for: nothing, a regular file, or anything else (a directory, a
// symbolic link, a device), which the program never replaces.
enum class NameKind { none, regular, other };
NameKind dosNameKind(const std::string& dosPath);

// Creates a scratch file beside the target, opened for writing (text mode turns
// "\n" into CR LF), and gives its path. Nothing when it cannot be created. The
// target's scratch files that a killed run left are removed first (the directory
// table finds them, and hears of their removal).
DosFilePtr dosCreateScratch(const std::string& dosTarget, bool textMode, std::string& dosScratch);

// Gives the existing file a second name, a scratch name beside it, and gives that
// path. kDosLinked; kDosNoLinks when the file system has no hard links (the caller
// renames instead); kDosNoSource when there is no such file (any more: another
// program may have just removed it); kDosLinkFailed otherwise.
enum DosLinkResult { kDosLinked = 0, kDosNoLinks = 1, kDosNoSource = 2, kDosLinkFailed = -1 };
DosLinkResult dosLinkScratch(const std::string& dosExisting, std::string& dosScratch);

// Renames `from` to `to` in one step, replacing a regular file of that name; a
// scratch file that is renamed stops being one. 0 on success.
int dosReplace(const std::string& dosFrom, const std::string& dosTo);

// Removes a scratch file and forgets it; nothing for a path that is no (longer a)
// scratch file, so a name that another program has taken since is never touched.
void dosRemoveScratch(const std::string& dosScratch);

// Outputs whose folder does not exist yet (an output folder of the run and the
// folders below it): with this set, making a scratch file makes the folders it
// lacks (as mkdir -p, each new name as given), and registers them until the run
// keeps them, once the output is in place, or removes them, when the picture
// failed. Off by default: a missing folder is a file that cannot be made.
void setMakeMissingFolders(bool make);
void keepMadeFolders();
// Removes the folders made since the last keep, the deepest first, each only when
// it is empty.
void removeMadeFolders();

// Removes every scratch file still registered, and then the folders made for
// outputs not yet kept, at a normal end of the program; removeScratchFilesInSignal
// does the same from a signal handler.
void removeScratchFiles();
void removeScratchFilesInSignal();
