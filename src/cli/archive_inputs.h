// Archives as inputs: a picture argument that is an archive (by its content, not
// its name) has its PIC members converted (or shown, with -i), each read in place
// from the archive's stream. Outputs go into a folder named after the archive,
// beside it (GAMES.LZH -> GAMES/, with only a known archive suffix taken off; a name
// without one gets ".d") or under --output-dir, the members' folders mirrored. A
// member's name is UTF-8 where the archive stores UTF-8, else Shift-JIS, shown in
// the run's style; it is shown as ARCHIVE!/PATH. A member that is an archive itself
// is walked in turn. A member whose path would leave the folder is refused (status
// 1), other members that are no PIC pictures are passed over without a word.
#pragma once

#include <string>

#include "archive/archive_walk.h"
#include "cli/pictures.h"
#include "cli/run_options.h"
#include "platform/dos_file.h"

// Whether the file is a regular file that begins as an archive does (and not as a
// PIC picture).
bool isArchiveInput(const PictureFile& input);
// The same for the file opened already; its position is left where the look ended.
bool isArchiveFile(DosFile& file);

// 0 when at least one PIC member was converted (shown) and nothing failed, else 1.
// The output name is used only with -o: the first PIC member goes there.
int convertArchive(const PictureFile& archive, const char* outputName, const RunOptions& options);
int showArchiveHeaders(const PictureFile& archive, const RunOptions& options);

// The handlers of the program: an archive is walked, any other file converted (or
// shown) as a picture.
int convertInput(const PictureFile& input, const char* outputName, const RunOptions& options);
int showInputHeader(const PictureFile& input, const RunOptions& options);

// The folder an archive's outputs go into, from its name: a known archive suffix
// (.lzh .lha .zip .tar .tar.gz .tgz .tar.bz2 .tar.xz .7z .cab, in any case) taken off,
// else ".d" added.
std::string archiveFolderName(const std::string& archiveName);

// A member path that would leave the folder: absolute, a drive, or a ".." part.
bool memberPathLeaves(const std::string& path, bool shiftJis);
