// Reading a PNG file through libpng. Its errors end a call by a long jump, so the
// reading lives in one function that keeps no object with a destructor of its own
// between the jump's target and the calls; what it reads goes into the record that
// the caller owns.
#include "support/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Assigning the message replaces any warnings gathered so far. The handler must not return to
// libpng: the jump goes back to the setjmp in readInto, and no local object here needs a
// destructor.
void onError(png_structp png, png_const_charp message) {
    static_cast<PngFile*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

// Returning lets libpng carry on, so a file read with success can still have text in its error
// field.
void onWarning(png_structp png, png_const_charp message) {
    PngFile& file = *static_cast<PngFile*>(png_get_error_ptr(png));
    file.error += std::string("warning: ") + message + "\n";
}

void readInto(PngFile& file, std::FILE* stream, png_structp png, png_infop info) {
    // After an error control comes back here with a nonzero value. The plain return leaves ok
    // false and keeps the fields filled so far.
    if (setjmp(png_jmpbuf(png))) return;
    png_init_io(png, stream);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    file.width = width;
    file.height = height;
    file.bitDepth = bitDepth;
    file.colourType = colourType;

    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0) {
        // Stored flat, three bytes an entry, so entry 2 starts at byte 6.
        for (int i = 0; i < count; ++i) file.palette.insert(file.palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
    }
    png_color_8p bits = nullptr;
    if (png_get_sBIT(png, info, &bits) != 0) {
        file.hasSignificantBits = true;
        file.significantBits[0] = bits->red;
        file.significantBits[1] = bits->green;
        file.significantBits[2] = bits->blue;
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) != 0) {
        file.hasPhysical = true;
        file.pixelsPerUnitX = resX;
        file.pixelsPerUnitY = resY;
        file.physicalUnit = unit;
    }
    png_int_32 offX = 0, offY = 0;
    if (png_get_oFFs(png, info, &offX, &offY, &unit) != 0) {
        file.hasOffset = true;
        file.offsetX = offX;
        file.offsetY = offY;
        file.offsetUnit = unit;
    }

    // One byte a sample: 4-bit rows are unpacked, not scaled.
    png_set_packing(png);
    // Brings the row size up to date with the unpacking, so it must come before png_get_rowbytes:
    // a 4-bit row of 5 pixels grows from 3 bytes to 5.
    png_read_update_info(png, info);
    std::size_t rowBytes = png_get_rowbytes(png, info);
    file.samples.resize(rowBytes * height);
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, file.samples.data() + y * rowBytes, nullptr);
    // Reads the chunks behind the image data too, so a time or text stored there is found by the
    // queries below.
    png_read_end(png, info);

    png_timep time = nullptr;
    if (png_get_tIME(png, info, &time) != 0) {
        file.hasTime = true;
        file.year = time->year;
        file.month = time->month;
        file.day = time->day;
        file.hour = time->hour;
        file.minute = time->minute;
        file.second = time->second;
    }
    png_textp texts = nullptr;
    int textCount = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < textCount; ++i) {
        // A key that occurs again refills the same record, so the last chunk with it wins.
        PngTextChunk& chunk = file.texts[texts[i].key];
        // libpng keeps the length of an iTXt text in a field of its own; the compression value
        // tells which of the two holds.
        chunk.text.assign(texts[i].text, texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[i].itxt_length
                                                                                           : texts[i].text_length);
        chunk.international = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE;
        chunk.compressed = texts[i].compression == PNG_TEXT_COMPRESSION_zTXt ||
                           texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
    }
    // Reached only when no call above has jumped.
    file.ok = true;
}

}  // namespace

PngFile readPngFile(const std::string& path) {
    PngFile file;
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        file.error = "cannot open " + path;
        return file;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &file, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr) readInto(file, stream, png, info);
    // Runs after success and failure alike, since readInto returns normally even after a jump.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(stream);
    if (!file.ok) return file;

    // Widened before multiplying, so the product is not cut to 32 bits.
    std::size_t pixels = static_cast<std::size_t>(file.width) * file.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (file.colourType == PNG_COLOR_TYPE_RGB) {
            file.rgb.insert(file.rgb.end(), file.samples.begin() + i * 3, file.samples.begin() + i * 3 + 3);
        } else if (file.colourType == PNG_COLOR_TYPE_PALETTE) {
            // Index 5 takes palette bytes 15 to 17; an index beyond the palette gives black.
            std::size_t entry = file.samples[i] * 3u;
            for (int k = 0; k < 3; ++k) file.rgb.push_back(entry + 2 < file.palette.size() ? file.palette[entry + k] : 0);
        } else {
            // Spreads 0 to 15 over the full byte range: 7 becomes 119 and 15 becomes 255.
            uint8_t grey = static_cast<uint8_t>(file.bitDepth == 4 ? file.samples[i] * 17 : file.samples[i]);
            file.rgb.insert(file.rgb.end(), {grey, grey, grey});
        }
    }
    return file;
}
