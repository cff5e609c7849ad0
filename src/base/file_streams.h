// Opening, writing and closing files, each failure told to the caller's sink as an
// event (cannotOpen, writeError) and given as the result; nothing here prints.
#pragma once

#include <cstddef>

#include "base/events.h"
#include "platform/dos_file.h"

// Opens the file; on failure reports cannotOpen with the path and gives nothing.
DosFilePtr openOrReport(const char* path, const char* mode, const EventSink& events);

// Writes count items; false after reporting writeError when fewer were written.
bool writeOrReport(const void* data, std::size_t size, std::size_t count, DosFile& stream, const EventSink& events);
// The same for a write at an offset of the file (dosWriteAt).
bool writeAtOrReport(const void* data, std::size_t size, std::size_t count, DosFile& stream, long offset,
                     const EventSink& events);

// Flushes and closes an output stream; false after reporting writeError when that
// failed.
bool closeOrReport(DosFilePtr& stream, const EventSink& events);
