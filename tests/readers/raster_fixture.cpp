// The readers on bytes in memory, through a stream as a file gives it, and the BMP
// files the tests make.
#include "readers/raster_fixture.h"

#include "support/memory_stream.h"

ReadResult readBytes(const std::vector<uint8_t>& bytes, RasterImage& image) {
    MemoryStream stream(bytes);
    return readRaster(*stream.file, image);
}

void le16(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 16; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& table,
                         const std::vector<uint8_t>& rows, uint32_t compression, int32_t ppmX, int32_t ppmY) {
    std::vector<uint8_t> out{'B', 'M'};
    uint32_t offset = 14 + 40 + static_cast<uint32_t>(table.size());
    le32(out, offset + static_cast<uint32_t>(rows.size()));  // 2: file size
    le32(out, 0);                                            // 6: reserved
    le32(out, offset);                                       // 10: offset of the pixels
    le32(out, 40);                                           // 14: header size
    le32(out, static_cast<uint32_t>(width));                 // 18: width
    le32(out, static_cast<uint32_t>(height));                // 22: height, negative: top-down
    le16(out, 1);                                            // 26: planes
    le16(out, bits);                                         // 28: bits per pixel
    le32(out, compression);                                  // 30: compression
    le32(out, static_cast<uint32_t>(rows.size()));           // 34: pixel bytes
    le32(out, static_cast<uint32_t>(ppmX));                  // 38: pixels per metre across
    le32(out, static_cast<uint32_t>(ppmY));                  // 42: and down
    le32(out, static_cast<uint32_t>(table.size() / 4));      // 46: colours used
    le32(out, 0);                                            // 50: important colours
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::vector<uint8_t> tiffClaiming(uint32_t width, uint32_t height) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    const Entry entries[] = {
        {256, kLong, width},  {257, kLong, height}, {258, kShort, 8},  {259, kShort, 1}, {262, kShort, 1},
        {273, kLong, 0},      {277, kShort, 1},     {278, kLong, height}, {279, kLong, width * height},
    };
    constexpr uint32_t count = sizeof entries / sizeof entries[0];
    const uint32_t pixels = 8 + 2 + count * 12 + 4;
    std::vector<uint8_t> out{'I', 'I', 42, 0};
    le32(out, 8);
    le16(out, count);
    for (const Entry& e : entries) {
        le16(out, e.tag);
        le16(out, e.type);
        le32(out, 1);
        // A short sits in the first two bytes of the value field.
        le32(out, e.tag == 273 ? pixels : e.value);
    }
    le32(out, 0);
    out.insert(out.end(), 16, 0x80);
    return out;
}
