// The PNG writer of the tests, into memory.
#include "readers/png_fixture.h"

#include <png.h>

#include <stdexcept>

namespace {

void appendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}
void failPng(png_structp, png_const_charp message) { throw std::runtime_error(message); }

}  // namespace

std::vector<uint8_t> writePng(const PngSpec& spec) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendData, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
                 spec.colourType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    if (spec.physX != 0 && spec.physY != 0) png_set_pHYs(png, info, spec.physX, spec.physY, PNG_RESOLUTION_METER);
    if (spec.offsets) png_set_oFFs(png, info, spec.offsetX, spec.offsetY, PNG_OFFSET_PIXEL);
    std::vector<png_text> texts(spec.texts.size());
    for (std::size_t i = 0; i < spec.texts.size(); ++i) {
        texts[i] = png_text{};
        texts[i].compression = spec.texts[i].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(spec.texts[i].key.c_str());
        texts[i].text = const_cast<char*>(spec.texts[i].text.c_str());
        texts[i].text_length = spec.texts[i].text.size();
        texts[i].itxt_length = spec.texts[i].international ? spec.texts[i].text.size() : 0;
        texts[i].lang = const_cast<char*>("");
        texts[i].lang_key = const_cast<char*>("");
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    std::size_t rowBytes = spec.samples.size() / static_cast<std::size_t>(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.samples.data()) + static_cast<std::size_t>(y) * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
