// The file and memory services: allocation with the 64 KB rule, streams that
// report failures, output names, and output files committed with a backup.
#include "driver/file_services.h"

#include <cstring>

#include "driver/messages.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/interrupt.h"

namespace {

bool (*allocationFilter)(uint16_t, uint16_t) = nullptr;

constexpr const char* kTempTemplate = "vxq$$%03d.bak";
constexpr int kTempNames = 10;

// A write that failed ends the program with the write-error message.
void exitUnless(bool succeeded) {
    if (succeeded) return;
    say("%s", msg::writeError);
    exitProgram(1);
}

// Position of the last '\' that is a separator (npos when none): a 0x5C that is
// the second byte of a double-byte character belongs to that character.
std::size_t lastBackslash(const std::string& path) {
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (isLeadByte(c) && i + 1 < path.size()) ++i;
        else if (c == '\\') found = i;
    }
    return found;
}

// Where the extension dot is (npos when none). One leading '.' is skipped, and a
// second one after it, so "." and ".." are no extension dots; then the search
// starts after the last '/', and after the last '\' beyond that, and takes the last
// '.' from there. Neither '.' nor '/' can be the second byte of a double-byte
// character, so only the '\' needs the lead-byte rule: without it a name such as
// "A.表" (the second byte of 表 is 0x5C) would be taken for one without extension.
std::size_t extensionDot(const std::string& path) {
    std::size_t start = 0;
    if (start < path.size() && path[start] == '.') ++start;
    if (start < path.size() && path[start] == '.') ++start;
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash >= start) start = slash;
    std::size_t backslash = lastBackslash(path);
    if (backslash != std::string::npos && backslash >= start) start = backslash;
    std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot >= start) return dot;
    return std::string::npos;
}

}  // namespace

bool allocationAllowed(uint16_t count, uint16_t size) {
    if (static_cast<uint32_t>(count) * size > 0xFFFF) return false;
    return allocationFilter == nullptr || allocationFilter(count, size);
}

void warnNoMemory(uint16_t count, uint16_t size) { say(msg::noMemory, static_cast<int>(count), static_cast<int>(size)); }

void setAllocationFilter(bool (*filter)(uint16_t, uint16_t)) { allocationFilter = filter; }

DosFilePtr fopenOrWarn(const char* path, const char* mode) {
    DosFilePtr file = dosOpen(path, mode);
    if (!file) say(msg::cannotOpen, path);
    return file;
}

std::size_t fwriteOrExit(const void* data, std::size_t size, std::size_t count, DosFile& stream) {
    std::size_t written = dosWrite(data, size, count, stream);
    exitUnless(written >= count);
    return written;
}

std::size_t writeAtOrExit(const void* data, std::size_t size, std::size_t count, DosFile& stream, long offset) {
    std::size_t written = dosWriteAt(data, size, count, stream, offset);
    exitUnless(written >= count);
    return written;
}

void closeOrExit(DosFilePtr& stream) { exitUnless(dosClose(stream) == 0); }

std::size_t fileNamePart(const std::string& path) {
    std::size_t result = 0;
    for (std::size_t i = 0; i < path.size();) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == ':' || c == '/' || c == '\\') result = i + 1;
        if (isLeadByte(c) && i + 1 < path.size()) i += 2;
        else i += 1;
    }
    return result;
}

void replaceExtension(std::string& path, const char* extension) {
    std::size_t dot = extensionDot(path);
    if (dot == std::string::npos) {
        path += '.';
        path += extension;
    } else {
        path.replace(dot + 1, std::string::npos, extension);
    }
}

void addDefaultExtension(std::string& path, const char* extension) {
    if (extensionDot(path) != std::string::npos) return;
    path += '.';
    path += extension;
}

DosFilePtr createOutputFile(const std::string& target, std::string& tempPath) {
    std::size_t namePart = fileNamePart(target);
    std::string backup = target;
    replaceExtension(backup, "bak");
    for (int n = 0; n < kTempNames; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, kTempTemplate, n);
        tempPath = target.substr(0, namePart) + name;
        // The target "VXQ$$000.TIF" keeps its old file as "VXQ$$000.bak": writing
        // there would have the commit delete the new picture as the old backup.
        if (dosNamesEqual(tempPath, target) || dosNamesEqual(tempPath, backup)) continue;
        DosFilePtr stream = dosOpenHeld(tempPath.c_str());
        if (stream) return stream;
    }
    tempPath.clear();
    return nullptr;
}

int finishOutputFile(const std::string& tempPath, const std::string& target) {
    std::string backup = target;
    replaceExtension(backup, "bak");
    // Between the two renames the target is missing; an interrupt waits until the
    // new file has its name.
    holdInterrupts();
    dosRemove(backup.c_str());
    dosRename(target.c_str(), backup.c_str());
    int result = dosRename(tempPath.c_str(), target.c_str());
    releaseInterrupts();
    return result;
}

void commitOutputFile(DosFilePtr& stream, const std::string& tempPath, const std::string& target) {
    if (dosFlush(*stream) != 0 || dosError(*stream)) {
        say("%s", msg::writeError);
        exitProgram(1);
    }
    finishOutputFile(tempPath, target);
    closeOrExit(stream);
}

void discardOutputFile(DosFilePtr& stream, const std::string& tempPath) {
    // Removed while still held, so the name is never taken by another program
    // before it goes.
    if (!tempPath.empty()) dosRemove(tempPath.c_str());
    dosClose(stream);
}

int getFileStamp(const DosFile& file, uint16_t& date, uint16_t& time) { return dosGetStamp(file, date, time); }

int setFileStamp(DosFile& file, uint16_t date, uint16_t time) { return dosSetStamp(file, date, time); }
