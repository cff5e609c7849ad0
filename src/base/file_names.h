// The names of files as the program forms them: the name part of a path, the
// extension set or added (in the case the name wants), and an output's ".bak"
// namesake. Double-byte names are read with the lead-byte rule.
#pragma once

#include <cstddef>
#include <string>

// Position just after the last ':', '/' or '\' of the path (0 when there is none);
// a '\' that is the second byte of a double-byte character is no separator.
std::size_t fileNamePart(const std::string& path);

// Sets the extension: the text after the extension dot is replaced, or "." and the
// extension are appended when there is none.
void replaceExtension(std::string& path, const char* extension);
// Appends "." and the extension only when the name has no extension at all.
void addDefaultExtension(std::string& path, const char* extension);

// The ".bak" namesake of a target.
std::string backupNameOf(const std::string& target);
