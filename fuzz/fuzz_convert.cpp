// Fuzz target: the whole conversion of one input to one output format in a scratch
// directory. The first three bytes choose the format, the widening and the dither;
// the rest is the PIC file.
#include <cstddef>
#include <cstdint>

#include "driver/convert.h"
#include "fuzz_support.h"
#include "pc98/pc98_display.h"
#include "pic/bit_reader.h"
#include "pic/pic_open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    RunOptions options;
    options.outputFormat = static_cast<int16_t>(1 + data[0] % 8);
    options.widenDivisor = static_cast<int16_t>(data[1] % 7 == 6 ? 0 : data[1] % 6);
    static const uint16_t requests[] = {0, 3, 4, 8};
    uint16_t bits = requests[data[2] & 3];
    options.ditherRequest = static_cast<uint16_t>(bits == 0 ? 0 : bits | ((data[2] >> 2) % 5) << 8);
    options.copyDate = (data[2] & 0x80) != 0;
    options.tiffMotorola = (data[1] & 0x80) != 0;
    options.infoIpr = (data[1] & 0x40) != 0;
    waitKeyPerPicture = 0;

    clearScratchDir();
    std::string input = writeScratchFile("IN.PIC", data + 3, size - 3);
    std::string output = fuzzScratchDir() + "/OUT." + (options.outputFormat == kFormatDisplay ? "" : formatNames[options.outputFormat]);
    resetOverrun();
    try {
        // Pictures larger than a few megapixels only slow the search down.
        std::unique_ptr<PicImage> probe = openPic(input.c_str(), 1);
        if (!probe) return 0;
        bool large = static_cast<long>(probe->width) * probe->height > (1L << 20);
        closePic(std::move(probe));
        resetOverrun();
        if (large) return 0;
        convertPicture(input.c_str(), output.c_str(), options);
    } catch (const ProgramEnded&) {
        // The program's own ends with status 1 (a second overrun, an unusable depth).
    }
    return 0;
}
