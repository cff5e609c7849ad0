// The output formats' rows.
#include "cli/formats.h"

#include "pc98/pc98_display.h"
#include "platform/dos_path.h"
#include "writers/bmp_writer.h"
#include "writers/djp_writer.h"
#include "writers/pmt_writer.h"
#include "writers/png_writer.h"
#include "writers/raw_writer.h"
#include "writers/tiff_writer.h"

namespace {

bool equalIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (upperAscii(static_cast<unsigned char>(*a)) != upperAscii(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

// RGB and Q0 share one writer (only the name differs), PMT and PMY another (told
// apart by alwaysRgb, the open's PMY flag).
const OutputFormat kFormats[] = {
    // name  writer         resolution            dither info   screen rgb
    {"TIF", &tiffFormat, ResolutionKind::Tiff, true, false, false, false},
    {"BMP", &bmpFormat, ResolutionKind::Bmp, true, false, false, false},
    {"RGB", &rawFormat, ResolutionKind::None, false, true, false, false},
    {"Q0", &rawFormat, ResolutionKind::None, false, true, false, false},
    {"PMT", &pmtFormat, ResolutionKind::None, true, false, false, false},
    {"PMY", &pmtFormat, ResolutionKind::None, true, false, false, true},
    {"DJP", &djpFormat, ResolutionKind::None, true, false, false, false},
    {"", &displayFormat, ResolutionKind::None, true, false, true, false},
    {"PNG", &pngFormat, ResolutionKind::Png, true, false, false, false},
};

}  // namespace

const OutputFormat* formatNamed(const char* name) {
    for (const OutputFormat& format : kFormats)
        if (!format.onScreen && equalIgnoringCase(name, format.name)) return &format;
    return nullptr;
}

const OutputFormat& defaultFormat() { return kFormats[3]; }
const OutputFormat& screenFormat() { return kFormats[7]; }
