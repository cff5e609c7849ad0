// DOS-style paths on the host file system.
//
// The program builds and prints paths as MS-DOS did ("SUB\X1.PIC"). Here such a path
// becomes a host path: '\' and '/' both separate components (a 0x5C that is the
// second byte of a Shift-JIS double-byte character does not), a leading separator
// is the root, and each component that exists is found without regard to the case
// of ASCII letters, as on a DOS drive (an exact match is preferred). A component
// that does not exist yet (a new output file) keeps the name as given.
//
// A drive prefix ("A:") is dropped: every drive letter stands for the host file
// system, so "A:\PICS\X.PIC" is "/pics/x.pic" and "A:X.PIC" is "x.pic" in the
// current directory.
#pragma once

#include <string>
#include <string_view>

// A Shift-JIS lead byte: it and the byte after it form one character.
inline bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string hostPath(std::string_view dosPath);

// Where the file-name part of a DOS path starts: just after its last '\', '/' or
// drive ':' (a 0x5C that is the second byte of a double-byte character is no
// separator); 0 when there is none.
std::size_t dosNamePart(std::string_view dosPath);

// Equal names as a DOS drive sees them: ASCII letters in either case, double-byte
// characters exactly.
bool dosNamesEqual(std::string_view a, std::string_view b);

// The name with its ASCII letters in upper case, double-byte characters unchanged.
std::string dosUpperCase(std::string_view name);
