// Uncompressed TIFF through libtiff, from the file read into memory: the first
// picture of the file, one sample plane, 8-bit RGB with or without alpha (associated
// alpha, premultiplied, is divided out), grey and palette pictures at 1, 2, 4 and 8
// bits. The resolution gives the aspect.
// libtiff's errors become the detail of the message; its warnings are dropped.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "readers/raster_image.h"

namespace {

// The file in memory as libtiff's client stream.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    toff_t at = 0;
};

tsize_t readMemory(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->at >= file->bytes.size() || size <= 0) return 0;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), file->bytes.size() - file->at);
    std::memcpy(data, file->bytes.data() + file->at, n);
    file->at += n;
    return static_cast<tsize_t>(n);
}
tsize_t writeMemory(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
    file->at = base + offset;
    return file->at;
}
int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int mapMemory(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapMemory(thandle_t, tdata_t, toff_t) {}

// libtiff tells its errors through a handler of the whole process; the last one is
// kept for the message of the picture being read (one picture at a time).
thread_local std::string lastTiffError;
void onTiffError(const char*, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    lastTiffError = text;
}

struct TiffHold {
    TIFF* tiff = nullptr;
    ~TiffHold() {
        if (tiff != nullptr) TIFFClose(tiff);
    }
};

}  // namespace

ReadResult readTiff(DosFile& file, RasterImage& image) {
    // A read error is not told here: the bytes read so far go to libtiff, which says
    // what they lack.
    MemoryFile memory;
    static_cast<void>(readWholeFile(file, memory.bytes));
    TIFFSetErrorHandler(onTiffError);
    TIFFSetWarningHandler(nullptr);
    lastTiffError.clear();
    TiffHold hold;
    hold.tiff = TIFFClientOpen("input", "rm", &memory, readMemory, writeMemory, seekMemory, closeMemory, sizeOfMemory,
                               mapMemory, unmapMemory);
    if (hold.tiff == nullptr) return readFailure(ReadProblem::damaged, lastTiffError);
    TIFF* tiff = hold.tiff;

    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return readFailure(ReadProblem::damaged, "no photometric tag");
    if (compression != COMPRESSION_NONE) return readFailure(ReadProblem::unsupported, "compressed pixels (only uncompressed TIFF is read)");
    if (width == 0 || height == 0) return readFailure(ReadProblem::damaged, "a picture without pixels");
    if (width > kRasterMaxSide || height > kRasterMaxSide) return readFailure(ReadProblem::tooLarge);
    if (planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT)
        return readFailure(ReadProblem::unsupported, "separate sample planes or samples other than whole numbers");

    bool rgb = photometric == PHOTOMETRIC_RGB && bits == 8 && (samples == 3 || samples == 4);
    bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && samples == 1 &&
                (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    bool indexed = photometric == PHOTOMETRIC_PALETTE && samples == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    if (!rgb && !grey && !indexed)
        return readFailure(ReadProblem::unsupported, "a kind other than 8-bit RGB, grey or palette at up to 8 bits");
    // An alpha sample multiplied into the colours (associated alpha).
    bool premultiplied = false;
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    if (rgb && samples == 4 && TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0)
        premultiplied = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
    if (indexed) {
        image.indexBits = bits;
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return readFailure(ReadProblem::damaged, "a palette picture without its colour map");
        for (uint32_t i = 0; i < (1u << bits); ++i) {
            // The map's 16-bit values hold 8-bit ones as v * 257.
            for (uint16_t v : {red[i], green[i], blue[i]})
                if ((v >> 8) != (v & 0xFF)) image.finerThan8Bits = true;
            image.palette.push_back({static_cast<uint8_t>(red[i] >> 8), static_cast<uint8_t>(green[i] >> 8),
                                     static_cast<uint8_t>(blue[i] >> 8)});
        }
    }

    // Uncompressed, the pixels take their rows' bytes: a file smaller than that
    // cannot hold them, whatever its header says, and is refused before they are had.
    if (static_cast<uint64_t>(TIFFScanlineSize64(tiff)) * height > memory.bytes.size())
        return readFailure(ReadProblem::damaged, "the file is smaller than the pixels its header gives");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const std::size_t w = width;
    image.rgb.resize(3 * w * height);
    if (indexed) image.indices.resize(w * height);
    if (rgb && samples == 4) image.alpha.resize(w * height);
    std::vector<uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)) + 8);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) return readFailure(ReadProblem::truncated, lastTiffError);
        uint8_t* out = image.rgb.data() + 3 * w * y;
        for (std::size_t x = 0; x < w; ++x, out += 3) {
            if (rgb) {
                const uint8_t* s = line.data() + x * samples;
                const unsigned alpha = samples == 4 ? s[3] : 255;
                for (int c = 0; c < 3; ++c) {
                    unsigned v = s[c];
                    if (premultiplied && alpha != 255) v = alpha == 0 ? 0 : std::min(255u, (v * 255 + alpha / 2) / alpha);
                    out[c] = static_cast<uint8_t>(v);
                }
                if (samples == 4) image.alpha[y * w + x] = static_cast<uint8_t>(alpha);
                continue;
            }
            unsigned value = packedSample(line.data(), x, bits);
            if (indexed) {
                // The colour map has 2^bits entries, so every value names one.
                static_cast<void>(putIndexed(image, y * w + x, value));
                continue;
            }
            unsigned level = value * 255 / ((1u << bits) - 1);
            if (photometric == PHOTOMETRIC_MINISWHITE) level = 255 - level;
            out[0] = out[1] = out[2] = static_cast<uint8_t>(level);
        }
    }
    if (std::all_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a == 255; })) image.alpha.clear();
    float across = 0, down = 0;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &across) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &down))
        image.hasAspect = aspectOfResolution(across, down, image.aspectX, image.aspectY);
    return ReadResult{};
}
