// tovix: PIC pictures to TIFF, BMP, raw RGB, Q0, PMT, PMY, DJP or the PC-9801 screen.
#include "cli/command_line.h"
#include "cli/convert.h"
#include "base/locale.h"
#include "cli/header_report.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    PictureHandlers handlers{convertPicture, showHeader};
    // Every end goes through exitProgram, which also checks standard output.
    exitProgram(runTovix(argc, argv, handlers, localeFromEnvironment()));
}
