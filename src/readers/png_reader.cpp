// PNG through libpng: every colour type and bit depth, interlaced or not. A palette
// file keeps its indices; grey and colour files come as red, green and blue. 16-bit
// samples come down to 8 bits, with finerThan8Bits set where that loses something;
// transparency (alpha, or tRNS) is refused where a pixel is not fully opaque.
// Metadata: pHYs gives the aspect, oFFs in pixels the position, the "Comment" and
// "Author" texts (tEXt and zTXt in Latin-1, iTXt in UTF-8) the comment and author.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "readers/raster_image.h"

namespace {

// libpng's errors end in a longjmp back to the reader; its text is kept for the
// message, and its warnings are dropped.
struct PngErrors {
    std::jmp_buf jump;
    std::string text;
    bool truncated = false;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->text = message;
    std::longjmp(errors->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng reads through the DOS stream, so that a short read is told apart from a
// damaged file.
void readPngData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<DosFile*>(png_get_io_ptr(png));
    if (dosRead(data, 1, length, *file) != length) {
        static_cast<PngErrors*>(png_get_error_ptr(png))->truncated = true;
        png_error(png, "the file ends early");
    }
}

std::string utf8FromLatin1(const char* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void takeTexts(png_structp png, png_infop info, RasterImage& image) {
    png_textp texts = nullptr;
    int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        std::string* target = nullptr;
        if (std::strcmp(texts[i].key, "Comment") == 0) target = &image.comment;
        else if (std::strcmp(texts[i].key, "Author") == 0) target = &image.author;
        if (target == nullptr) continue;
        bool international = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                             texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
        std::size_t length = international ? texts[i].itxt_length : texts[i].text_length;
        *target = international ? std::string(texts[i].text, length) : utf8FromLatin1(texts[i].text, length);
    }
}

// What libpng holds, released on every way out.
struct PngHold {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    ~PngHold() { png_destroy_read_struct(&png, &info, &endInfo); }
};

}  // namespace

ReadResult readPng(DosFile& file, RasterImage& image) {
    ReadResult result;
    PngErrors errors;
    PngHold hold;
    // Everything with a destructor is made before the setjmp, so that a longjmp back to
    // it skips none.
    std::vector<uint8_t> rows;
    std::vector<png_bytep> rowPointers;
    std::vector<uint8_t> paletteAlpha;
    hold.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
    if (hold.png == nullptr) return {ReadProblem::noMemory, "", ""};
    hold.info = png_create_info_struct(hold.png);
    hold.endInfo = png_create_info_struct(hold.png);
    if (hold.info == nullptr || hold.endInfo == nullptr) return {ReadProblem::noMemory, "", ""};
    png_structp png = hold.png;
    png_infop info = hold.info;
    if (setjmp(errors.jump) != 0) {
        result.problem = errors.truncated ? ReadProblem::truncated : ReadProblem::damaged;
        result.detail = errors.text;
        return result;
    }
    png_set_read_fn(png, &file, readPngData);
    // The size is checked against our own limit below, before any row is allocated.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (width > kRasterMaxSide || height > kRasterMaxSide) {
        result.problem = ReadProblem::tooLarge;
        return result;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;

    if (indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &palette, &entries);
        for (int i = 0; i < entries; ++i) image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        png_bytep alpha = nullptr;
        int alphaEntries = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaEntries, nullptr) != 0 && alpha != nullptr)
            paletteAlpha.assign(alpha, alpha + alphaEntries);
        png_set_packing(png);
    } else {
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    const int sampleBytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    rows.resize(rowBytes * height);
    rowPointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rowPointers[y] = rows.data() + y * rowBytes;
    png_read_image(png, rowPointers.data());
    png_read_end(png, hold.endInfo);

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    image.rgb.resize(3 * pixels);
    if (indexed) image.indices.resize(pixels);
    bool opaque = true;
    for (png_uint_32 y = 0; y < height; ++y) {
        const uint8_t* row = rowPointers[y];
        for (png_uint_32 x = 0; x < width; ++x) {
            std::size_t p = static_cast<std::size_t>(y) * width + x;
            uint8_t* out = image.rgb.data() + 3 * p;
            if (indexed) {
                uint8_t index = row[x];
                if (!putIndexed(image, p, index))
                    return readFailure(ReadProblem::damaged, "a pixel names a colour beyond the palette");
                if (index < paletteAlpha.size() && paletteAlpha[index] != 255) opaque = false;
                continue;
            }
            const uint8_t* sample = row + static_cast<std::size_t>(x) * channels * sampleBytes;
            for (int c = 0; c < channels; ++c) {
                // A 16-bit sample holds an 8-bit value exactly when both its bytes are
                // equal (v * 257); its high byte is the value dropped to 8 bits.
                uint8_t value = sample[c * sampleBytes];
                if (sampleBytes == 2 && sample[c * 2 + 1] != value) {
                    if (c < 3) image.finerThan8Bits = true;
                }
                if (c < 3) out[c] = value;
                else if (value != 255 || (sampleBytes == 2 && sample[c * 2 + 1] != 255)) opaque = false;
            }
        }
    }
    if (!opaque) {
        result.problem = ReadProblem::transparent;
        return result;
    }

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) != 0)
        image.hasAspect = aspectOfResolution(resX, resY, image.aspectX, image.aspectY);
    png_int_32 offX = 0, offY = 0;
    if (png_get_oFFs(png, info, &offX, &offY, &unit) != 0 && unit == PNG_OFFSET_PIXEL) {
        image.hasPosition = true;
        image.posX = offX;
        image.posY = offY;
    }
    takeTexts(png, info, image);
    takeTexts(png, hold.endInfo, image);
    return result;
}
