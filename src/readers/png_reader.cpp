// PNG through libpng: every colour type and bit depth, interlaced or not. A palette
// file keeps its indices, its bits an index and its entries' alpha (tRNS); grey and
// colour files come as red, green and blue with their alpha (of an alpha channel or
// of the tRNS colour). 16-bit samples are rounded to 8 bits, with finerThan8Bits set
// where that loses something.
//
// sBIT states the significant bits of each component. When they are the 4, 5 or 6 of
// a PIC depth and every sample holds to them (its low bits zero, or the significant
// bits repeated as PNG scales them up), the samples come as the decoder gives those
// levels: 5 bits v as v x 8, 6 bits (5 and the intensity bit) as v x 4, 4 bits as
// v x 17. The bits are given either way, as the depth the file states.
//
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


// A sample of `bits` bits holds to `significant` bits: its low bits are zero, or the
// high ones repeated.
bool holdsToBits(unsigned v, int significant, int bits) {
    const unsigned top = v >> (bits - significant);
    unsigned repeated = 0;
    int have = 0;
    for (; have < bits; have += significant) repeated = repeated << significant | top;
    return v == top << (bits - significant) || v == repeated >> (have - bits);
}

// How the samples of a colour or grey file become the picture's: the rows as libpng
// gives them (grey made red, green and blue), 1 or 2 bytes a sample.
struct SampleForm {
    int channels = 3;            // 3, or 4 with alpha
    int sampleBits = 8;          // 8 or 16
    int significant[3] = {0, 0, 0};
};

// The samples into red, green, blue and alpha bytes.
void takeSamples(const std::vector<png_bytep>& rows, const SampleForm& form, RasterImage& image) {
    const std::size_t width = static_cast<std::size_t>(image.width);
    const int bytes = form.sampleBits / 8;
    auto sampleAt = [&](const uint8_t* s, int c) -> unsigned {
        return bytes == 2 ? static_cast<unsigned>(s[2 * c] << 8 | s[2 * c + 1]) : s[c];
    };
    // The levels of the significant bits, when every sample holds to them.
    int shift[3] = {0, 0, 0};
    bool holds = true;
    for (int c = 0; c < 3; ++c) {
        const int n = form.significant[c];
        if (n < 4 || n > 6) holds = false;
        else shift[c] = form.sampleBits - n;
    }
    for (std::size_t y = 0; holds && y < rows.size(); ++y)
        for (std::size_t x = 0; holds && x < width; ++x)
            for (int c = 0; holds && c < 3; ++c)
                holds = holdsToBits(sampleAt(rows[y] + x * form.channels * bytes, c), form.significant[c], form.sampleBits);
    bool translucent = false;
    if (form.channels == 4) image.alpha.resize(width * rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t p = y * width + x;
            const uint8_t* sample = rows[y] + x * form.channels * bytes;
            uint8_t* out = image.rgb.data() + 3 * p;
            for (int c = 0; c < 3; ++c) {
                const unsigned v = sampleAt(sample, c);
                if (holds) {
                    const unsigned top = v >> shift[c];
                    out[c] = static_cast<uint8_t>(form.significant[c] == 4 ? top * 17 : top << (8 - form.significant[c]));
                } else if (bytes == 2) {
                    // v / 257 rounded: exact where the sample is an 8-bit value times 257.
                    out[c] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
                    if (v % 257 != 0) image.finerThan8Bits = true;
                } else {
                    out[c] = static_cast<uint8_t>(v);
                }
            }
            if (form.channels < 4) continue;
            // Rounded too, but only 0 is transparent and only the top value opaque.
            const unsigned a = sampleAt(sample, 3), top = (1u << form.sampleBits) - 1;
            const unsigned rounded = (a * 255 + top / 2) / top;
            image.alpha[p] = static_cast<uint8_t>(a == 0 ? 0 : a == top ? 255 : std::clamp(rounded, 1u, 254u));
            translucent = translucent || a != top;
        }
    }
    if (!translucent) image.alpha.clear();
}

}  // namespace

ReadResult readPng(DosFile& file, RasterImage& image) {
    ReadResult result;
    PngErrors errors;
    PngHold hold;
    // Everything with a destructor is made before the setjmp, so that a longjmp back to
    // it skips none.
    std::vector<uint8_t> rows;
    std::vector<png_bytep> rowPointers;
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
    SampleForm form;
    png_color_8p significant = nullptr;
    if (!indexed && png_get_sBIT(png, info, &significant) != 0 && significant != nullptr) {
        const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
        form.significant[0] = grey ? significant->gray : significant->red;
        form.significant[1] = grey ? significant->gray : significant->green;
        form.significant[2] = grey ? significant->gray : significant->blue;
    }

    if (indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &palette, &entries);
        for (int i = 0; i < entries; ++i) image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        png_bytep alpha = nullptr;
        int alphaEntries = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaEntries, nullptr) != 0 && alpha != nullptr)
            image.paletteAlpha.assign(alpha, alpha + std::min(alphaEntries, entries));
        if (std::all_of(image.paletteAlpha.begin(), image.paletteAlpha.end(), [](uint8_t a) { return a == 255; }))
            image.paletteAlpha.clear();
        image.indexBits = bitDepth;
        png_set_packing(png);
    } else {
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    form.channels = png_get_channels(png, info);
    form.sampleBits = png_get_bit_depth(png, info);
    rows.resize(rowBytes * height);
    rowPointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rowPointers[y] = rows.data() + y * rowBytes;
    png_read_image(png, rowPointers.data());
    png_read_end(png, hold.endInfo);

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    image.rgb.resize(3 * pixels);
    if (indexed) {
        image.indices.resize(pixels);
        for (png_uint_32 y = 0; y < height; ++y)
            for (png_uint_32 x = 0; x < width; ++x)
                if (!putIndexed(image, static_cast<std::size_t>(y) * width + x, rowPointers[y][x]))
                    return readFailure(ReadProblem::damaged, "a pixel names a colour beyond the palette");
    } else {
        std::copy(form.significant, form.significant + 3, image.significantBits);
        takeSamples(rowPointers, form, image);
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
