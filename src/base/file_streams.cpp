// Streams that tell their failures.
#include "base/file_streams.h"

namespace {

// Hands the verdict back unchanged, so a caller can report and return in one expression.
bool writeFailedUnless(bool succeeded, const EventSink& events) {
    if (!succeeded) report(events, Event::writeError);
    return succeeded;
}

}  // namespace

DosFilePtr openOrReport(const char* path, const char* mode, const EventSink& events) {
    DosFilePtr file = dosOpen(path, mode);
    if (!file) reportText(events, Event::cannotOpen, path);
    return file;
}

bool writeOrReport(const void* data, std::size_t size, std::size_t count, DosFile& stream, const EventSink& events) {
    // Counts items, not bytes: 9 of 10 four-byte items is a failure, while a count of 0 passes.
    return writeFailedUnless(dosWrite(data, size, count, stream) >= count, events);
}

bool writeAtOrReport(const void* data, std::size_t size, std::size_t count, DosFile& stream, long offset,
                     const EventSink& events) {
    return writeFailedUnless(dosWriteAt(data, size, count, stream, offset) >= count, events);
}

// Buffered bytes may fail only at this point, so output is not known to be written until this too
// gives true.
bool closeOrReport(DosFilePtr& stream, const EventSink& events) { return writeFailedUnless(dosClose(stream) == 0, events); }
