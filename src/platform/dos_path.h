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

#include <cstddef>
#include <string>
#include <string_view>

// How names are read: as Shift-JIS, as on MS-DOS (the C and POSIX locales), or as
// UTF-8, as a Linux system of today writes them; both are DOS paths as above. Or as
// the host's own paths, exactly as given: '/' the only separator, no drive, every
// byte and letter case as it is (tovix-encode, a program of today). Set once at the
// start of the run.
enum class NameStyle { dos, utf8, host };
void setNameStyle(NameStyle style);
NameStyle nameStyle();

// A lead byte of a double-byte character of the names: a Shift-JIS lead byte in the
// DOS style (it and the byte after it form one character, and a second byte of 0x5C
// is no separator); none in the UTF-8 style, where no byte of a character that takes
// several can be '\' or '/'.
bool isLeadByte(unsigned char c);

// The bytes of the character that begins at p (left bytes are there, at least 1): a
// Shift-JIS double-byte character (2) or a single byte in the DOS style; a UTF-8
// character (1 to 4) in the UTF-8 style, where a byte that begins no well-formed
// character counts as one.
std::size_t characterLength(const unsigned char* p, std::size_t left);

std::string hostPath(std::string_view dosPath);

// Whether the system takes the DOS path's host path as a name: shorter than PATH_MAX
// in all, each component at most NAME_MAX bytes.
bool hostNameFits(std::string_view dosPath);

// Where the file-name part of a DOS path starts: just after its last '\', '/' or
// drive ':' (a 0x5C that is the second byte of a double-byte character is no
// separator); 0 when there is none.
std::size_t dosNamePart(std::string_view dosPath);

// Equal names as a DOS drive sees them: ASCII letters in either case, double-byte
// characters exactly.
bool dosNamesEqual(std::string_view a, std::string_view b);

// An ASCII letter in upper case; every other byte as it is.
inline unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The name with its ASCII letters in upper case, double-byte characters unchanged.
std::string dosUpperCase(std::string_view name);
