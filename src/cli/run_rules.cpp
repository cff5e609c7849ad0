// The run's rules for its pictures.
#include "cli/run_rules.h"

#include "base/file_streams.h"
#include "cli/program_events.h"
#include "platform/console.h"

PicOpenOptions openOptionsForRun(const RunOptions& options, bool headerOnly) {
    PicOpenOptions open;
    open.smallBuffer = headerOnly;
    open.traceLevel = options.traceLevel;
    // The allowance is fixed when the options are built, so build them afresh for each picture,
    // after the one before it has been read.
    open.overrunsAllowed = readsPastEndAllowed();
    open.events = programEvents();
    return open;
}

DosFilePtr openInputFile(const PictureFile& picture) {
    if (picture.hostPath.empty()) return openOrReport(picture.name.c_str(), "rb", programEvents());
    DosFilePtr file = dosOpenHost(picture.hostPath, "rb");
    // The message gives the name the run shows, not the host path that failed to open.
    if (!file) reportText(programEvents(), Event::cannotOpen, picture.name.c_str());
    return file;
}

void endRunAfter(PicResult result, const RunOptions& options) {
    switch (result) {
        case PicResult::paletteTooWide:
        case PicResult::noFixedMemory:
        case PicResult::badDepth:
        case PicResult::truncated:
        case PicResult::refused:
            // exitProgram does not come back, so the reset below is reached only with
            // --keep-going.
            if (!options.keepGoing) exitProgram(1);
            resetReadsPastEnd();
            return;
        default:
            return;
    }
}
