// The converter's PNG file of a picture, chunk by chunk: its form, the chunks'
// contents and the compression that suits its rows.
#include "writers/png_layout.h"

#include <ctime>

#include "base/line_packing.h"
#include "base/sjis_utf8.h"
#include "platform/dos_file.h"

// The program's version, which the build defines once for every unit (CMakeLists.txt).
#ifndef TOVIX_PROGRAM_VERSION
#error "TOVIX_PROGRAM_VERSION comes from the build"
#endif

namespace {

// How the rows are filtered and compressed, chosen by measurement against the
// default save of Pillow (adaptive filters, deflate level 6), which makes files
// about as small as the common tools do, on the pictures of the corpus and of the
// benchmark (bench/png_size.md has the figures):
//
//   palette and grey rows   no filter, deflate level 6 (libpng's and Pillow's own
//                           choice for them): the filters make the files of the
//                           corpus's palette pictures a sixth larger
//   RGB, a flat picture     the Up filter and level 6: flat areas become runs of
//                           zeros and a row like the one above one long match;
//                           three fifths of the size of level 1 without filters,
//                           and a tenth smaller than the adaptive choice
//   RGB, a busy picture     the adaptive filter; each strip deflated with Huffman
//                           codes alone and with runs of one byte (Z_RLE), the
//                           smaller kept: in a photo matching finds next to nothing
//                           that pays for its codes, so these are smaller than any
//                           level (and made in a twentieth of level 6's time); the
//                           fuller pictures of the corpus take one or the other
//
// A picture is busy when its PIC file needed at least kBusyBitsPerPixel bits a pixel
// of the output: the PIC coding is itself a measure of the runs and repetitions a
// picture has, and it is known before the first row, when deflate must be set up.
//
// The strips hold kPngStripBytes of rows or more (a whole row at least): each ends
// its deflate block and starts a new one (some 40 bytes of codes, a few more than a
// hundredth of a flat picture's strip deflated), and each is in memory whole while
// it is deflated. A busy picture's strips are half as large: they take no dictionary
// and their blocks end every 16384 bytes anyway, so they lose nothing by it, and
// they are in memory twice deflated. The deflate state of a thread is 2^windowBits
// * 4 bytes for the window and its chains, 2^(memLevel + 8) for the hash and
// 2^(memLevel + 8) for the symbols: 256 KB at (15, 8), the window deflate slides
// (and its hash with it) every 2^windowBits bytes, so a smaller one costs more time
// than it saves memory, even where nothing looks back.
constexpr long kBusyBitsPerPixel = 4;
constexpr uint32_t kPngStripBytes = 131072;
constexpr uint32_t kPngBusyStripBytes = 65536;

PngTuning tuningOf(int16_t form, long codedBytes, int32_t width, int32_t height) {
    PngTuning tuning;
    tuning.bytesPerPixel = form == kPngRgb ? 3 : 1;
    const uint32_t stored = pngRowBytes(form, width) + 1;
    tuning.stripRows = static_cast<int32_t>((kPngStripBytes + stored - 1) / stored);
    if (form != kPngRgb) return tuning;
    long long pixels = static_cast<long long>(width) * height;
    bool busy = codedBytes > 0 && static_cast<long long>(codedBytes) * 8 >= pixels * kBusyBitsPerPixel;
    if (busy) {
        tuning.filter = PngFilterChoice::adaptive;
        tuning.bestOfTwo = true;
        tuning.stripRows = static_cast<int32_t>((kPngBusyStripBytes + stored - 1) / stored);
    } else {
        tuning.filter = PngFilterChoice::up;
    }
    return tuning;
}

// The input's DOS date and time (local time) as the UTC moment tIME holds; false
// for a date that names no day.
bool pngTimeOf(uint16_t date, uint16_t time, PngStamp& out) {
    std::tm local = dosStampParts(date, time);
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) return false;
    std::time_t moment = dosStampMoment(date, time);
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
