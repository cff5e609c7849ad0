// A file's DOS date and time: read from an input, and given to an output (-d).
#pragma once

#include <cstdint>

#include "platform/dos_file.h"

inline int getFileStamp(const DosFile& file, uint16_t& date, uint16_t& time) { return dosGetStamp(file, date, time); }
inline int setFileStamp(DosFile& file, uint16_t date, uint16_t time) { return dosSetStamp(file, date, time); }
