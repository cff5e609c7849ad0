// BMP, our own small reader: the Windows headers of 40, 108 and 124 bytes and the
// OS/2 one of 12, uncompressed, at 1, 4 and 8 bits with a colour table and at 24
// bits; rows bottom-up (a positive height) or top-down (a negative one). The pixels
// per metre give the aspect.
//
//   offset  size  field
//   0       2     "BM"
//   10      4     offset of the pixels
//   14      4     header size (12, 40, 108, 124)
//   18      4/2   width           (2 bytes each in the 12-byte header)
//   22      4/2   height          negative: top row first
//   26      2     planes
//   28      2     bits per pixel
//   30      4     compression     0: none
//   38, 42  4     pixels per metre across and down
//   46      4     colours used    0: 2^bits
//   14 + header size: the colour table, blue, green, red (and a zero byte but in
//   the 12-byte header)
#include <cstring>
#include <limits>

#include "readers/raster_image.h"

namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

ReadResult readBmp(DosFile& file, RasterImage& image) {
    // A BMP names its pixels by offset, so the whole file is read at once.
    std::vector<uint8_t> bytes;
    if (!readWholeFile(file, bytes)) return readFailure(ReadProblem::truncated, "the file cannot be read");
    if (bytes.size() < 26) return readFailure(ReadProblem::truncated);
    const uint8_t* b = bytes.data();
    uint32_t dataOffset = le32(b + 10);
    uint32_t headerSize = le32(b + 14);
    bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return readFailure(ReadProblem::unsupported, "a header of a size the reader does not know");
    if (bytes.size() < 14 + static_cast<std::size_t>(headerSize)) return readFailure(ReadProblem::truncated);
    int64_t width, height;
    uint32_t bits, compression = 0, colours = 0;
    if (core) {
        width = le16(b + 18);
        height = le16(b + 20);
        bits = le16(b + 24);
    } else {
        width = static_cast<int32_t>(le32(b + 18));
        height = static_cast<int32_t>(le32(b + 22));
        bits = le16(b + 28);
        compression = le32(b + 30);
        colours = le32(b + 46);
        int32_t across = static_cast<int32_t>(le32(b + 38));
        int32_t down = static_cast<int32_t>(le32(b + 42));
        if (across > 0 && down > 0) image.hasAspect = aspectOfResolution(across, down, image.aspectX, image.aspectY);
    }
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (compression != 0)
        return readFailure(ReadProblem::unsupported, "compressed pixels (only uncompressed BMP is read)");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return readFailure(ReadProblem::unsupported, "a bit count other than 1, 4, 8 or 24");
    if (width <= 0 || height <= 0) return readFailure(ReadProblem::damaged, "a picture without pixels");
    if (width > kRasterMaxSide || height > kRasterMaxSide) return readFailure(ReadProblem::tooLarge);

    if (bits <= 8) {
        image.indexBits = static_cast<int>(bits);
        uint32_t entries = colours != 0 ? colours : 1u << bits;
        if (entries > 1u << bits)
            return readFailure(ReadProblem::damaged, "a colour table larger than its bit count allows");
        std::size_t entryBytes = core ? 3 : 4;
        std::size_t table = 14 + static_cast<std::size_t>(headerSize);
        if (bytes.size() < table + entries * entryBytes) return readFailure(ReadProblem::truncated);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = b + table + i * entryBytes;
            image.palette.push_back({e[2], e[1], e[0]});
        }
    }
    // The pixels follow the headers and the colour table: an offset before their end
    // would read the headers as pixels.
    const std::size_t tableEnd = 14 + static_cast<std::size_t>(headerSize) + image.palette.size() * (core ? 3 : 4);
    if (dataOffset < tableEnd) return readFailure(ReadProblem::damaged, "the pixels would start inside the headers");
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (dataOffset > bytes.size() || (bytes.size() - dataOffset) / stride < rows)
        return readFailure(ReadProblem::truncated);

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const std::size_t w = static_cast<std::size_t>(width);
    image.rgb.resize(3 * w * rows);
    if (bits <= 8) image.indices.resize(w * rows);
    for (std::size_t y = 0; y < rows; ++y) {
        // Bottom-up files store the last row first: the direction, not a second path.
        const uint8_t* row = b + dataOffset + (topDown ? y : rows - 1 - y) * stride;
        uint8_t* out = image.rgb.data() + 3 * w * y;
        for (std::size_t x = 0; x < w; ++x, out += 3) {
            if (bits == 24) {
                out[0] = row[3 * x + 2];
                out[1] = row[3 * x + 1];
                out[2] = row[3 * x];
                continue;
            }
            if (!putIndexed(image, y * w + x, packedSample(row, x, bits)))
                return readFailure(ReadProblem::damaged, "a pixel names a colour beyond the table");
        }
    }
    return ReadResult{};
}
