// PNG through libpng: every colour type and bit depth, interlaced or not. A palette
// file keeps its indices; grey and colour files come as red, green and blue. 16-bit
// samples come down to 8 bits, with finerThan8Bits set where that loses something;
// transparency (alpha, or tRNS) is refused where a pixel is not fully opaque.
// Metadata: pHYs gives the aspect, oFFs in pixels the position, the "Comment" and
// "Author" texts (tEXt and zTXt in Latin-1, iTXt in UTF-8) the comment and author.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "readers/raster_image.h"

namespace {

// libpng's errors end in a longjmp back to the reader; its text is kept for the
// message. Of its warnings, those of a chunk it leaves out for a bad CRC (an
// ancillary chunk: a text, the resolution, the position) are kept by the chunk's
// name, as what they held is lost; the others are dropped.
struct PngErrors {
    std::jmp_buf jump;
    std::string text;
    bool truncated = false;
    std::vector<std::string> droppedChunks;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->text = message;
    std::longjmp(errors->jump, 1);
}

void onPngWarning(png_structp png, png_const_charp message) {
    // libpng says "NAME: CRC error".
    const char* colon = std::strchr(message, ':');
    if (colon == nullptr || std::strstr(colon, "CRC error") == nullptr) return;
    static_cast<PngErrors*>(png_get_error_ptr(png))->droppedChunks.emplace_back(message, colon);
}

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

uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The bytes of image data (IDAT) that the file holds: a walk over its chunks from
// the signature to IEND or the end of the file, each chunk's data counted only as
// far as the file has it; the stream is back at its start afterwards.
uint64_t imageDataPresent(DosFile& file) {
    uint64_t present = 0;
    dosSeek(file, 8, SEEK_SET);
    uint8_t skipped[65536];
    for (uint8_t head[8]; dosRead(head, 1, sizeof head, file) == sizeof head;) {
        const bool imageData = std::memcmp(head + 4, "IDAT", 4) == 0;
        if (std::memcmp(head + 4, "IEND", 4) == 0) break;
        // The data and the CRC after it.
        uint64_t left = uint64_t{be32(head)} + 4;
        uint64_t got = 0;
        for (std::size_t n; left > 0 && (n = dosRead(skipped, 1, std::min<uint64_t>(left, sizeof skipped), file)) > 0;) {
            left -= n;
            got += n;
        }
        if (imageData) present += std::min<uint64_t>(got, be32(head));
        if (left > 0) break;
    }
    dosSeek(file, 0, SEEK_SET);
    return present;
}

// The most bytes deflate can give back for so many bytes of its stream: 1032 for
// each, and the zlib frame's few besides.
constexpr uint64_t kInflateMost = 1032;
constexpr uint64_t kInflateSlack = 1024;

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
    if (hold.png == nullptr) return readFailure(ReadProblem::noMemory);
    hold.info = png_create_info_struct(hold.png);
    hold.endInfo = png_create_info_struct(hold.png);
    if (hold.info == nullptr || hold.endInfo == nullptr) return readFailure(ReadProblem::noMemory);
    png_structp png = hold.png;
    png_infop info = hold.info;
    if (setjmp(errors.jump) != 0) {
        result.problem = errors.truncated ? ReadProblem::truncated : ReadProblem::damaged;
        result.detail = errors.text;
        return result;
    }
    // A header may claim any size; the image data present bounds what it can give,
    // so a picture that it cannot hold is refused before its rows are had.
    const uint64_t imageData = imageDataPresent(file);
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
    // The filtered rows deflate must give: a filter byte and the packed samples each
    // (an interlaced picture takes a little more, in its passes).
    const uint64_t rowBits = static_cast<uint64_t>(width) * png_get_channels(png, info) * static_cast<uint64_t>(bitDepth);
    const uint64_t filtered = static_cast<uint64_t>(height) * (1 + (rowBits + 7) / 8);
    if (filtered > imageData * kInflateMost + kInflateSlack)
        return readFailure(ReadProblem::damaged, "the image data is too short for the picture's size");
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
    result.droppedChunks = errors.droppedChunks;
    return result;
}
