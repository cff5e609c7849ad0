// The choice of reader by the file's first bytes, and what the readers share.
#include "readers/raster_image.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// A format: its name, the bytes it begins with, and its reader.
struct RasterFormat {
    const char* name;
    // Compared by length, not as a C string, since both TIFF signatures contain a zero byte.
    const char* signature;
    std::size_t signatureBytes;
    ReadResult (*read)(DosFile& file, RasterImage& image);
};

constexpr RasterFormat kFormats[] = {
    {"PNG", "\x89PNG\r\n\x1A\n", 8, readPng},
    {"BMP", "BM", 2, readBmp},
    {"TIFF", "II*\0", 4, readTiff},
    {"TIFF", "MM\0*", 4, readTiff},
};

}  // namespace

ReadResult readRaster(DosFile& file, RasterImage& image) {
    unsigned char start[8] = {};
    dosSeek(file, 0, SEEK_SET);
    std::size_t got = dosRead(start, 1, sizeof start, file);
    // The readers take the stream from where it stands, so the bytes just examined must be given
    // back.
    dosSeek(file, 0, SEEK_SET);
    for (const RasterFormat& format : kFormats) {
        // The length test keeps a three-byte "II*" from matching TIFF through the zero that fills
        // start.
        if (got < format.signatureBytes || std::memcmp(start, format.signature, format.signatureBytes) != 0) continue;
        ReadResult result = format.read(file, image);
        // Set here for failures too, as the readers leave the name empty.
        result.format = format.name;
        return result;
    }
    ReadResult result;
    result.problem = ReadProblem::unknownFormat;
    return result;
}

ReadResult readFailure(ReadProblem kind, const std::string& detail) {
    ReadResult result;
    result.problem = kind;
    result.detail = detail;
    return result;
}

bool readWholeFile(DosFile& file, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (std::size_t got; (got = dosRead(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // A read of nothing ends the loop at the end of file and on an error alike; the error flag
    // tells them apart.
    return !dosError(file);
}

// On false the aspect arguments keep their values.
bool aspectOfResolution(double across, double down, int& aspectX, int& aspectY) {
    if (!(across > 0) || !(down > 0) || !std::isfinite(across) || !std::isfinite(down)) return false;
    // Resolutions are whole numbers in practice; fractions of TIFF are kept to three
    // places.
    double scale = (std::floor(across) == across && std::floor(down) == down) ? 1 : 1000;
    // The terms cross over: 300 across and 150 down give 150:300, reduced to 1:2.
    long m = std::lround(down * scale), n = std::lround(across * scale);
    if (m <= 0 || n <= 0) return false;
    long g = std::gcd(m, n);
    m /= g;
    n /= g;
    // Halving rounds up, so neither term reaches 0, at some cost in accuracy: 1000:3 becomes
    // 500:2, then 250:1.
    while (m > 255 || n > 255) {
        m = (m + 1) / 2;
        n = (n + 1) / 2;
    }
    aspectX = static_cast<int>(m < 1 ? 1 : m);
    aspectY = static_cast<int>(n < 1 ? 1 : n);
    return true;
}
