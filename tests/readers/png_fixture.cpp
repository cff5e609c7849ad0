// The PNG writer of the tests, into memory.
#include "readers/png_fixture.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace {

// Builds PNG files in a byte vector through libpng and changes bytes of finished ones. writePng
// hands its result vector to libpng as the I/O pointer, and the write callback appends each piece
// to it, so the bytes pile up in file order. A libpng error leaves as an exception. The two
// functions that alter a file take a copy: one finds its chunk by walking the chunk lengths, the
// other relies on IHDR's fixed place.
void appendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}
// libpng does not allow its error function to return; throwing leaves writePng without any setjmp.
void failPng(png_structp, png_const_charp message) { throw std::runtime_error(message); }

// Each byte is widened before its shift, as 0xFF << 24 would not fit a signed int.
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void putBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Where the first chunk of the type starts (its length field), or the file's size.
std::size_t chunkAt(const std::vector<uint8_t>& file, const char* type) {
    // The first chunk follows the 8 signature bytes. A step is 12 bytes (length, type, CRC) plus
    // the data: IHDR at 8 with 13 bytes of data leads to 33.
    std::size_t at = 8;
    while (at + 8 <= file.size() && std::memcmp(file.data() + at + 4, type, 4) != 0) at += 12 + be32(file.data() + at);
    return at + 8 <= file.size() ? at : file.size();
}

}  // namespace

std::vector<uint8_t> writePng(const PngContents& contents) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendData, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(contents.width), static_cast<png_uint_32>(contents.height), contents.bitDepth,
                 contents.colourType, contents.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Bytes that do not fill an entry are dropped: 7 bytes give 2 entries.
    for (std::size_t i = 0; i + 2 < contents.palette.size(); i += 3)
        palette.push_back({contents.palette[i], contents.palette[i + 1], contents.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!contents.paletteAlpha.empty())
        png_set_tRNS(png, info, contents.paletteAlpha.data(), static_cast<int>(contents.paletteAlpha.size()), nullptr);
    // The first key value goes to both red and gray, as libpng writes the member that fits the
    // colour type.
    if (contents.keyed) {
        png_color_16 key{};
        key.red = contents.key[0];
        key.green = contents.key[1];
        key.blue = contents.key[2];
        key.gray = contents.key[0];
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (!contents.significant.empty()) {
        png_color_8 bits{};
        bits.gray = contents.significant[0];
        if (contents.significant.size() >= 3) {
            bits.red = contents.significant[0];
            bits.green = contents.significant[1];
            bits.blue = contents.significant[2];
        }
        bits.alpha = static_cast<png_byte>(contents.bitDepth);
        png_set_sBIT(png, info, &bits);
    }
    if (contents.physX != 0 && contents.physY != 0) png_set_pHYs(png, info, contents.physX, contents.physY, PNG_RESOLUTION_METER);
    if (contents.offsets) png_set_oFFs(png, info, contents.offsetX, contents.offsetY, PNG_OFFSET_PIXEL);
    // These entries only point into the strings of contents; png_set_text makes its own copies.
    std::vector<png_text> texts(contents.texts.size());
    for (std::size_t i = 0; i < contents.texts.size(); ++i) {
        texts[i] = png_text{};
        texts[i].compression = contents.texts[i].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(contents.texts[i].key.c_str());
        texts[i].text = const_cast<char*>(contents.texts[i].text.c_str());
        texts[i].text_length = contents.texts[i].text.size();
        texts[i].itxt_length = contents.texts[i].international ? contents.texts[i].text.size() : 0;
        texts[i].lang = const_cast<char*>("");
        texts[i].lang_key = const_cast<char*>("");
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // Taken from the samples, so packed and 16-bit rows need no case of their own: 504 bytes in 7
    // rows give 72. The height must not be 0.
    std::size_t rowBytes = contents.samples.size() / static_cast<std::size_t>(contents.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < contents.height; ++y)
        rows.push_back(const_cast<png_bytep>(contents.samples.data()) + static_cast<std::size_t>(y) * rowBytes);
    // Takes all rows at once because an interlaced file goes over them in several passes.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> withWrongCrc(std::vector<uint8_t> file, const char* type) {
    std::size_t at = chunkAt(file, type);
    if (at == file.size()) throw std::runtime_error(std::string("no chunk ") + type);
    // The CRC follows 8 bytes of length and type and the data: with 12 bytes of data it starts at
    // +20. XOR with a nonzero value always changes the byte.
    file[at + 8 + be32(file.data() + at)] ^= 0x5A;
    return file;
}

std::vector<uint8_t> withClaimedSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
    // IHDR comes first: its length at 8, its type at 12, width and height at 16 and
    // 20, its CRC over type and data at 29.
    putBe32(file.data() + 16, width);
    putBe32(file.data() + 20, height);
    // Has to come after both sizes are written, since the 17 bytes summed (4 of type, 13 of data)
    // include them.
    putBe32(file.data() + 29, static_cast<uint32_t>(crc32(0, file.data() + 12, 17)));
    return file;
}
