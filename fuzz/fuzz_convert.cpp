// Fuzz target: the whole conversion of one input to one output format in a scratch
// directory. The first three bytes choose the run's settings; the rest is the PIC
// file.
//
//   byte 0   bits 0-2 format (TIF, BMP, RGB, Q0, PMT, PMY, DJP, the display),
//            bits 3-4 forced aspect, bit 5 keep the /MM/ header, bit 6 trace,
//            bit 7 trace level 2 (with bit 6)
//   byte 1   bits 0-2 widening divisor (0 off, 1-5, 6 and 7 off), bit 5 PNG in
//            place of the format of byte 0, bit 6 IPR info file, bit 7 Motorola TIFF
//   byte 2   bits 0-1 dither bits (off, 3, 4, 8), bits 2-4 pattern (0-4, 5-7 none
//            given), bit 7 copy the date
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/convert.h"
#include "cli/formats.h"
#include "cli/program_events.h"
#include "fuzz_support.h"
#include "pic/pic_open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const OutputFormat* const formats[8] = {formatNamed("tif"), formatNamed("bmp"), formatNamed("rgb"),
                                                   formatNamed("q0"),  formatNamed("pmt"), formatNamed("pmy"),
                                                   formatNamed("djp"), &screenFormat()};
    static const int16_t aspects[4][2] = {{0, 0}, {1, 1}, {3, 2}, {255, 1}};
    static const uint16_t ditherBits[4] = {0, 3, 4, 8};
    RunOptions options;
    options.format = (data[1] & 0x20) != 0 ? formatNamed("png") : formats[data[0] & 7];
    options.forcedAspectM = aspects[(data[0] >> 3) & 3][0];
    options.forcedAspectN = aspects[(data[0] >> 3) & 3][1];
    options.keepMmHeader = (data[0] & 0x20) != 0;
    int widen = data[1] & 7;
    options.widenDivisor = static_cast<int16_t>(widen <= 5 ? widen : 0);
    options.infoIpr = (data[1] & 0x40) != 0;
    options.tiffMotorola = (data[1] & 0x80) != 0;
    uint16_t bits = ditherBits[data[2] & 3];
    int pattern = (data[2] >> 2) & 7;
    options.ditherRequest = static_cast<uint16_t>(bits == 0 || pattern > 4 ? bits : bits | pattern << 8);
    options.copyDate = (data[2] & 0x80) != 0;
    options.traceLevel = (data[0] & 0x40) == 0 ? 0 : (data[0] & 0x80) != 0 ? 2 : 1;

    clearScratchDir();
    std::string input = writeScratchFile("IN.PIC", data + 3, size - 3);
    std::string output = fuzzScratchDir() + "/OUT." + options.format->name;
    // Pictures larger than a megapixel (or, with a trace, a few thousand pixels) are
    // valid but only slow the search down. The probe tells nobody of its events, so
    // the conversion's run has read past no end.
    PicOpenOptions probeOptions;
    probeOptions.smallBuffer = true;
    PicResult probed = PicResult::ok;
    std::unique_ptr<PicImage> probe = openPic(input.c_str(), probeOptions, probed);
    if (!probe) return 0;
    long pixels = static_cast<long>(probe->width) * probe->height;
    closePic(std::move(probe));
    if (pixels > (options.traceLevel != 0 ? (1L << 12) : (1L << 20))) return 0;
    resetReadsPastEnd();
    try {
        convertPicture(input.c_str(), output.c_str(), options);
    } catch (const ProgramEnded&) {
        // The program's own ends with status 1 (a second read past the end, a failed
        // write, an unusable depth).
    }
    if (scratchDirHasTemporaryFiles()) std::abort();
    return 0;
}
