// The pictures of the run's arguments: each picture argument expanded into the
// files it names, in the order the run handles them, and the name of each one's
// output.
//
// An argument that names nothing as written and holds "!/" ("A.ZIP!/cg/*.pic") names
// the archives its part before the "!" names, with the rest as the pattern of the
// members to take.
//
// Without --recursive an argument is a pattern: the default extension is added
// when it has none and it expands in its directory (wildcard.h). With --recursive
// an argument that ends in a separator ('/', or '\' outside the host style), that
// is "." or "..", or that names an existing folder (as the DOS rules find names) is
// a folder: its pictures (the default extension, "*.PIC") and those of every folder
// in it; any other argument is a pattern whose file-name part applies in its
// directory and in every folder below it ("pics/a*.pic" takes every A*.PIC under
// pics). A folder's own pictures come first, then each folder in it, in the
// directory's order; hidden folders (a name beginning with '.') are not entered,
// symbolic links to folders are not followed, a folder met again (a bind mount) is
// walked once, and the output folder of --output-dir is left out. Hidden files,
// among them the program's own scratch files, are never pictures.
#pragma once

#include <string>
#include <vector>

#include "cli/run_options.h"

// One picture of the run.
struct PictureFile {
    std::string name;      // as the run shows it ("SUB\X.PIC" in the C locale)
    std::string hostPath;  // the file on the host, the entry the name was found as
    std::string below;     // where its output goes inside --output-dir: its path below
                           // the folder walked, or its file name
    std::string member;    // for an archive named as ARCHIVE!/PATTERN: the pattern of
                           // the members to take (archive_inputs.h), or empty
};

// Why an argument gave no picture.
enum class NoMatch { none, noFile, noPattern, noFolder };

struct ArgumentMatches {
    std::vector<PictureFile> pictures;
    NoMatch why = NoMatch::none;  // when there are none
};

// Whether the argument is left for the file pass: no option, no format selector.
// "." is a folder with --recursive and a format selector (of no format) without.
bool isPictureArgument(const char* arg, bool recursive);
bool isFormatSelector(const char* arg, bool recursive);

ArgumentMatches expandArgument(const char* arg, const RunOptions& options);

// Whether the argument could name a file that the run's own conversions write (a
// pattern whose extension has wildcards, or is that of an output, an info file or
// a backup): a run of several pictures at once expands it only once the pictures
// before it are done, as a run of one at a time would.
bool mayNameRunOutputs(const char* arg, const RunOptions& options);

// The output's name: the -o name with the format's extension when it has none, the
// path below --output-dir, or the picture's own name, each with the format's
// extension.
std::string outputNameFor(const PictureFile& picture, const RunOptions& options);

// Outside the C locale, says which argument gave no picture, and why.
void tellNoMatch(const char* arg, NoMatch why);
