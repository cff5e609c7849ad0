// The output formats as a table: each OutputFormat's row of writer operations.
#include "driver/convert.h"
#include "pc98/pc98_display.h"
#include "writers/bmp_writer.h"
#include "writers/djp_writer.h"
#include "writers/pmt_writer.h"
#include "writers/raw_writer.h"
#include "writers/tiff_writer.h"

namespace {

// Indexed by OutputFormat; RGB and Q0 share one writer (only the name differs), PMT
// and PMY another (told apart by the open's PMY flag).
const FormatWriter* const writers[9] = {
    nullptr,     &tiffFormat, &bmpFormat, &rawFormat,     &rawFormat,
    &pmtFormat,  &pmtFormat,  &djpFormat, &displayFormat,
};

}  // namespace

const FormatWriter* writerFor(int16_t outputFormat) {
    if (outputFormat < kFormatTif || outputFormat > kFormatDisplay) return nullptr;
    return writers[outputFormat];
}
