// The converter's PNG file of a picture, chunk by chunk: its form, the chunks'
// contents and the compression that suits its rows.
#include "writers/png_layout.h"

#include <ctime>

#include "base/line_packing.h"
#include "base/sjis_utf8.h"
#include "platform/dos_file.h"

#ifndef TOVIX_PROGRAM_VERSION
#define TOVIX_PROGRAM_VERSION "0"
#endif

namespace {

// How the rows are compressed, chosen by measurement on the pictures of the corpus
// and of the benchmark (the figures are in the commit that chose these):
//
//   palette and grey rows   no filter, deflate level 6: libpng's own choice for
//                           them and the smallest files on the corpus, where
//                           adaptive filtering made them a sixth larger
//   RGB, a flat picture     no filter, level 1, memory level 4: deflate's fastest
//                           matching finds the runs and the line above by itself
//                           (the Up filter makes the files a third smaller and the
//                           conversion a fifth to two fifths slower); sliding the
//                           window is a third of deflate's time at level 1, and the
//                           smaller hash takes a quarter off the whole conversion
//                           of a large picture, for the same size
//   RGB, a busy picture     the Up filter and Huffman coding alone: in a photo the
//                           matching finds next to nothing, so the files are smaller
//                           than at level 1 (and than libpng's default) and made in
//                           three quarters of the time; on the corpus's fuller pictures
//                           matching saves nothing either
//
// A picture is busy when its PIC file needed at least kBusyBitsPerPixel bits a pixel
// of the output: the PIC coding is itself a measure of the runs and repetitions a
// picture has, and it is known before the first row, when deflate must be set up.
constexpr long kBusyBitsPerPixel = 4;

PngTuning tuningOf(int16_t form, long codedBytes, int32_t width, int32_t height) {
    if (form != kPngRgb) return PngTuning{false, 6, false, 8};
    long long pixels = static_cast<long long>(width) * height;
    bool busy = codedBytes > 0 && static_cast<long long>(codedBytes) * 8 >= pixels * kBusyBitsPerPixel;
    return busy ? PngTuning{true, 1, true, 8} : PngTuning{false, 1, false, 4};
}

// The input's DOS date and time (local time) as the UTC moment tIME holds; false
// for a date that names no day.
bool pngTimeOf(uint16_t date, uint16_t time, PngStamp& out) {
    std::tm local = dosStampParts(date, time);
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) return false;
    std::time_t moment = std::mktime(&local);
    std::tm utc{};
    if (moment == static_cast<std::time_t>(-1) || ::gmtime_r(&moment, &utc) == nullptr) return false;
    out.year = static_cast<uint16_t>(utc.tm_year + 1900);
    out.month = static_cast<uint8_t>(utc.tm_mon + 1);
    out.day = static_cast<uint8_t>(utc.tm_mday);
    out.hour = static_cast<uint8_t>(utc.tm_hour);
    out.minute = static_cast<uint8_t>(utc.tm_min);
    out.second = static_cast<uint8_t>(utc.tm_sec);
    return true;
}

int16_t formOf(const RowFormat& rows) {
    if (clampedDepth(rows) == 4) return rows.palette != nullptr ? kPngIndexed4 : kPngGrey4;
    if (clampedDepth(rows) == 8) return rows.palette != nullptr ? kPngIndexed8 : kPngGrey8;
    return kPngRgb;
}

}  // namespace

PngLayout pngLayoutOf(const RowFormat& rows, const PictureFacts& facts) {
    PngLayout layout;
    layout.form = formOf(rows);
    layout.width = rows.width;
    layout.height = rows.height;
    layout.bitDepth = layout.form == kPngIndexed4 || layout.form == kPngGrey4 ? 4 : 8;
    layout.colourType = layout.form == kPngRgb                                    ? 2
                        : layout.form == kPngGrey4 || layout.form == kPngGrey8 ? 0
                                                                                 : 3;
    if (layout.form == kPngIndexed4 || layout.form == kPngIndexed8) {
        layout.paletteEntries = layout.form == kPngIndexed4 ? 16 : 256;
        for (int i = 0; i < layout.paletteEntries * 3; ++i) layout.palette[i] = rows.palette[i];
    }
    if (layout.form == kPngRgb && (rows.colourBits[0] < 8 || rows.colourBits[1] < 8 || rows.colourBits[2] < 8)) {
        layout.hasSignificant = true;
        for (int k = 0; k < 3; ++k) layout.significant[k] = rows.colourBits[k];
    }
    layout.ppmX = static_cast<uint32_t>(pixelsPerMetre(facts.dpiX));
    layout.ppmY = static_cast<uint32_t>(pixelsPerMetre(facts.dpiY));
    layout.posX = facts.posX;
    layout.posY = facts.posY;
    layout.hasTime = facts.fileDate != 0 && pngTimeOf(facts.fileDate, facts.fileTime, layout.time);
    if (facts.comment != nullptr) layout.comment = utf8FromSjis(facts.comment);
    if (facts.author != nullptr) layout.author = utf8FromSjis(facts.author);
    layout.software = "Tovix " TOVIX_PROGRAM_VERSION;
    layout.tuning = tuningOf(layout.form, facts.codedBytes, rows.width, rows.height);
    return layout;
}

uint32_t pngRowBytes(int16_t form, int32_t width) {
    uint32_t pixels = static_cast<uint32_t>(width);
    if (form == kPngIndexed4 || form == kPngGrey4) return (pixels + 1) / 2;
    return form == kPngRgb ? pixels * 3 : pixels;
}

void packPngRow(int16_t form, uint8_t* out, const PixelWord* line, int32_t width) {
    switch (form) {
    case kPngIndexed4:
    case kPngGrey4:
        packNibbles(out, line, width, width);
        break;
    case kPngIndexed8:
    case kPngGrey8:
        packIndices(out, line, width);
        break;
    default:
        packRgb(out, line, width);
        break;
    }
}
