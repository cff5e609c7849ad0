// Picture arguments into the files they name: the expansion of a pattern in its
// directory, or the walk of a folder and the folders below it.
#include "cli/pictures.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "base/file_names.h"
#include "base/messages.h"
#include "cli/wildcard.h"
#include "platform/dos_path.h"
#include "platform/dos_search.h"
#include "voice/voice.h"

namespace {

using FolderIdentity = std::pair<uint64_t, uint64_t>;

// The search starts at the file-name part, so a '[' or '*' in a directory name does not make the
// argument a pattern.
bool hasWildcards(const std::string& name) { return name.find_first_of("*?[", fileNamePart(name)) != std::string::npos; }

// A path that ends in a separator (or a drive's ':'): its file-name part is empty.
bool endsInSeparator(const std::string& path) { return !path.empty() && dosNamePart(path) == path.size(); }

char separator() { return nameStyle() == NameStyle::dos ? '\\' : '/'; }

// Names in the current directory stay bare, with no "./" in front, and the root directory gets a
// single slash: "/" and "a" give "/a", not "//a".
std::string joinHost(const std::string& directory, const std::string& name) {
    if (directory == "." || directory.empty()) return name;
    if (directory == "/") return "/" + name;
    return directory + "/" + name;
}

bool identityOf(const std::string& hostPath, FolderIdentity& identity) {
    return dosFolderIdentity(hostPath, identity.first, identity.second);
}

// The pattern with the default extension, as the file pass forms it.
std::string withDefaultExtension(const std::string& arg) {
    std::string pattern = arg;
    addDefaultExtension(pattern, "PIC");
    return pattern;
}

// The expansion runs on the single scan kept in wildcard.cpp, so expandedHostPath() must be read
// for each match before expandNext moves on. Any status other than a match ends the loop, a
// malformed pattern or a search error included; the matches already found are kept.
void expandInDirectory(const char* arg, ArgumentMatches& matches) {
    std::string pattern = withDefaultExtension(arg);
    std::string match;
    for (int found = expandFirst(match, pattern, 0); found == kExpandMatch; found = expandNext(match))
        matches.pictures.push_back(PictureFile{match, expandedHostPath(), match.substr(fileNamePart(match)), ""});
    if (matches.pictures.empty()) matches.why = hasWildcards(arg) ? NoMatch::noPattern : NoMatch::noFile;
}

// A folder still to walk: where it is, and how the names in it are shown.
struct Folder {
    std::string hostPath;
    std::string shownPrefix;  // the run's name of the folder, with a separator
    std::string belowPrefix;  // its path below the folder walked, with a separator
};

void walk(const Folder& root, const NamePattern& pattern, const RunOptions& options, ArgumentMatches& matches) {
    std::set<FolderIdentity> visited;
    FolderIdentity identity;
    // The root counts as visited, so a mount of it further down is not walked again.
    if (identityOf(root.hostPath, identity)) visited.insert(identity);
    FolderIdentity outputFolder{~0ull, ~0ull};
    // The output folder is compared only with folders found below the root: when the root itself
    // is the output folder, its pictures are still taken.
    if (!options.outputDir.empty()) identityOf(hostPath(options.outputDir), outputFolder);
    // Depth first, each folder's pictures before the folders in it, those in the
    // directory's order: the folders are taken from the end of the list.
    std::vector<Folder> left{root};
    while (!left.empty()) {
        // Moved out before the pop, since the later push_back calls may reallocate the storage
        // that a reference would point into.
        Folder folder = std::move(left.back());
        left.pop_back();
        for (const FolderMatch& match : matchesInFolder(folder.hostPath, pattern)) {
            matches.pictures.push_back(
                PictureFile{folder.shownPrefix + match.shown, match.hostPath, folder.belowPrefix + match.shown, ""});
        }
        std::vector<Folder> inside;
        for (const std::string& name : dosFoldersIn(folder.hostPath)) {
            std::string host = joinHost(folder.hostPath, name);
            // The insert comes last because it both tests and records: .second is false for a
            // folder met before. The output folder is turned away before it is recorded.
            if (!identityOf(host, identity) || identity == outputFolder || !visited.insert(identity).second) continue;
            // Only the shown name is folded to upper case; the host path keeps the directory's own
            // spelling, which a case-sensitive disk needs.
            std::string shown = (nameStyle() == NameStyle::dos ? dosUpperCase(name) : name) + separator();
            inside.push_back(Folder{host, folder.shownPrefix + shown, folder.belowPrefix + shown});
        }
        // Pushed in reverse because the list is read from its end: with folders A and B, B goes in
        // first, A is taken next, and everything below A is walked before B.
        for (auto it = inside.rbegin(); it != inside.rend(); ++it) left.push_back(std::move(*it));
    }
}

void expandRecursively(const char* arg, const RunOptions& options, ArgumentMatches& matches) {
    const std::string given = arg;
    FolderIdentity identity;
    const bool folderArgument = endsInSeparator(given) || given == "." || given == ".." ||
                                identityOf(hostPath(given), identity);
    std::string rootPath;
    std::string namePart;
    if (folderArgument) {
        rootPath = given;
        namePart = withDefaultExtension("*");
    } else {
        // "pics/a*" becomes "pics/a*.PIC", which splits into the root "pics/" and the name part
        // "a*.PIC". A bare "a*" leaves the root empty, and it is then searched as ".".
        std::string pattern = withDefaultExtension(given);
        std::size_t split = dosNamePart(pattern);
        rootPath = pattern.substr(0, split);
        namePart = pattern.substr(split);
    }
    NamePattern pattern;
    Folder root;
    root.hostPath = hostPath(rootPath.empty() ? "." : rootPath);
    if (rootPath != "." && !rootPath.empty())
        root.shownPrefix = shownPath(rootPath) + (endsInSeparator(rootPath) ? "" : std::string(1, separator()));
    // A name part that ends in a lone lead byte, or a root that is no folder, skips the walk; the
    // empty result is then explained below.
    if (readNamePattern(namePart, pattern) && identityOf(root.hostPath, identity)) walk(root, pattern, options, matches);
    if (!matches.pictures.empty()) return;
    if (folderArgument) matches.why = identityOf(root.hostPath, identity) ? NoMatch::noPattern : NoMatch::noFolder;
    else matches.why = hasWildcards(given) ? NoMatch::noPattern : NoMatch::noFile;
}

}  // namespace

bool isFormatSelector(const char* arg, bool recursive) {
    if (recursive && std::strcmp(arg, ".") == 0) return false;
    // ".bmp" is a format selector; "..", "./" and ".\" begin relative paths.
    return arg[0] == '.' && arg[1] != '.' && arg[1] != '/' && arg[1] != '\\';
}

// An empty argument counts as a picture argument, since its first character is neither '-' nor
// '.'.
bool isPictureArgument(const char* arg, bool recursive) { return arg[0] != '-' && !isFormatSelector(arg, recursive); }

// The path as written wins: the archive reading is tried only after a first expansion found
// nothing, and when no archive is found either, the first expansion's reason is what the caller
// gets.
ArgumentMatches expandArgument(const char* arg, const RunOptions& options) {
    ArgumentMatches matches;
    if (options.recursive) expandRecursively(arg, options, matches);
    else expandInDirectory(arg, matches);
    if (!matches.pictures.empty()) return matches;
    // The archive and the pattern of its members, when the path as written is none.
    const std::string given = arg;
    std::size_t bang = given.find("!/");
    if (bang == std::string::npos) bang = given.find("!\\");
    if (bang == std::string::npos || bang == 0 || bang + 2 >= given.size()) return matches;
    ArgumentMatches archives;
    expandInDirectory(given.substr(0, bang).c_str(), archives);
    if (archives.pictures.empty()) return matches;
    for (PictureFile& archive : archives.pictures) archive.member = given.substr(bang + 2);
    return archives;
}

bool mayNameRunOutputs(const char* arg, const RunOptions& options) {
    if (options.headerOnly) return false;
    std::string given = arg;
    FolderIdentity identity;
    if (options.recursive && (endsInSeparator(given) || given == "." || given == ".." || identityOf(hostPath(given), identity)))
        return false;
    // The test needs the default extension in place: "a*" becomes "a*.PIC", whose extension has no
    // wildcard, while "a.b*" has one and "a.bak" equals BAK once folded.
    std::string pattern = withDefaultExtension(given);
    std::string name = pattern.substr(dosNamePart(pattern));
    std::size_t dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    if (extension.find_first_of("*?[") != std::string::npos) return true;
    const std::string folded = dosUpperCase(extension);
    for (const char* written : {options.format->name, "BAK", "FAL", "IPR"})
        if (folded == written) return true;
    return false;
}

std::string outputNameFor(const PictureFile& picture, const RunOptions& options) {
    const char* extension = options.format->name;
    std::string name;
    if (options.outputNameGiven) {
        name = options.outputName;
        addDefaultExtension(name, extension);
        return name;
    }
    if (options.outputDir.empty()) {
        name = picture.name;
    } else {
        name = options.outputDir;
        if (!endsInSeparator(name)) name += separator();
        name += picture.below;
    }
    // The extension is replaced here but only added when missing for -o. For BMP in the DOS style,
    // "out" and "CG\X.PIC" give "out\CG\X.BMP".
    replaceExtension(name, extension);
    return name;
}

void tellNoMatch(const char* arg, NoMatch why) {
    if (!voice().localised || why == NoMatch::none) return;
    setPictureName("");
    switch (why) {
        case NoMatch::noFile: tell(msg::noMatch, arg); break;
        case NoMatch::noPattern: tell(msg::noPatternMatch, arg); break;
        case NoMatch::noFolder: tell(msg::noSuchFolder, arg); break;
        case NoMatch::none: break;
    }
}
