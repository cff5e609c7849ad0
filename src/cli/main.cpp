// tovix: PIC pictures to TIFF, BMP, raw RGB, Q0, PMT, PMY, DJP or the PC-9801 screen.
#include "archive/archive_walk.h"
#if !defined(TOVIX_ARCHIVE_LINKED) && !defined(TOVIX_NO_ARCHIVES)
#include "archive/archive_loader.h"
#endif
#include "cli/archive_inputs.h"
#include "cli/command_line.h"
#include "cli/convert.h"
#include "base/locale.h"
#include "cli/header_report.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    // libarchive: linked into a static program, loaded at the first archive by any
    // other (a run of PIC files never loads it).
#ifdef TOVIX_ARCHIVE_LINKED
    setArchiveProvider(linkedArchiveFunctions);
#elif defined(TOVIX_NO_ARCHIVES)
    setArchiveProvider(nullptr);
#else
    setArchiveProvider(loadArchiveFunctions);
#endif
    PictureHandlers handlers{convertInput, showInputHeader};
    // Every end goes through exitProgram, which also checks standard output.
    exitProgram(runTovix(argc, argv, handlers, localeFromEnvironment()));
}
