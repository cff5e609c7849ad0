// The letter case of a name made from another, as a Linux system of today keeps
// it: an output named after its input, a backup after its file. Both programs
// follow it (tovix in its UTF-8 name style, tovix-encode always), so that X.PNG
// gives X.PIC and x.pic stays x.pic, "Éclair" gives "Éclair.pic".
//
// A part of a name is written in capitals when it has ASCII capitals and no small
// ASCII letters ("X", "PIC", "IMG_01"); with small letters, or with no ASCII letter
// at all ("x", "Pic", "01"), it is not. Letters beyond ASCII count neither way.
#pragma once

#include <string>
#include <string_view>

// The text with its ASCII letters in capitals when the part is written in capitals,
// else in small letters; every other byte as it is.
std::string inCaseOf(std::string_view part, std::string_view text);
