// The C API of libtovix over the decoder and the line work: a decoder record that
// holds the picture, its line processing (the widening of -x) and the few rows that
// one decoded line gives, handed out one at a time.
#include "tovix.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/line_packing.h"
#include "base/sjis_utf8.h"
#include "lineproc/line_hooks.h"
#include "lineproc/line_processing.h"
#include "lineproc/widen.h"
#include "pic/pic_open.h"
#include "pic/reconstruct.h"
#include "platform/dos_file.h"

struct tovix_decoder {
    std::unique_ptr<PicImage> picture;
    LineProcessing lines;
    std::vector<PixelWord> rows;  // the rows the last decoded line gave, outWidth words each
    std::size_t rowsReady = 0;    // rows in `rows`
    std::size_t nextRow = 0;      // the next of them to hand out
    int status = TOVIX_OK;        // TOVIX_DONE or an error, once decoding has ended
    bool started = false;         // a row has been asked for
    bool partial = false;         // memory ran short and only the top of the picture decodes
    std::string comment;          // UTF-8
    std::string author;           // UTF-8
};

namespace {

int errorOf(PicResult result, bool opening) {
    switch (result) {
        case PicResult::ok: return TOVIX_OK;
        case PicResult::cannotOpen: return TOVIX_ERROR_OPEN;
        case PicResult::notPic: return TOVIX_ERROR_NOT_PIC;
        case PicResult::badHeader: return TOVIX_ERROR_HEADER;
        case PicResult::paletteTooWide:
        case PicResult::badDepth: return TOVIX_ERROR_UNSUPPORTED;
        case PicResult::noMemory:
        case PicResult::noFixedMemory: return TOVIX_ERROR_NO_MEMORY;
        case PicResult::truncated: return opening ? TOVIX_ERROR_HEADER : TOVIX_ERROR_TRUNCATED;
        case PicResult::refused: break;
    }
    return TOVIX_ERROR_STATE;
}

// What the decoder tells: the library keeps only that memory ran short in mid-picture.
void takeEvent(void* context, Event event, const EventArgs&) {
    if (event == Event::partialDecode) static_cast<tovix_decoder*>(context)->partial = true;
}

// Opens over the file, which the picture then owns (tovix_close closes it, or not
// for a borrowed stream); a null file is one that could not be opened.
tovix_decoder* openStream(DosFilePtr file, const char* name, int* error) {
    auto fail = [error](int code) -> tovix_decoder* {
        if (error != nullptr) *error = code;
        return nullptr;
    };
    if (!file) return fail(TOVIX_ERROR_OPEN);
    std::unique_ptr<tovix_decoder> decoder(new (std::nothrow) tovix_decoder());
    if (!decoder) return fail(TOVIX_ERROR_NO_MEMORY);
    PicOpenOptions options;
    options.events = EventSink{decoder.get(), takeEvent};
    PicResult result = PicResult::ok;
    decoder->picture = openPicStream(std::move(file), name, options, result);
    if (!decoder->picture) return fail(errorOf(result, true));
    // The line work tells through the picture's sink, which startLineProcessing copies.
    startLineProcessing(decoder->lines, *decoder->picture);
    decoder->comment = utf8FromSjis(shownCommentOf(*decoder->picture));
    decoder->author = utf8FromSjis(decoder->picture->author);
    if (error != nullptr) *error = TOVIX_OK;
    return decoder.release();
}

// The factor a decoded line gives rows by: two halves at type word 0x0021, and
// each of them twice with the line repeat.
uint32_t rowsPerLine(const tovix_decoder& decoder) {
    uint32_t rows = decoder.picture->typeWord == 0x0021 ? 2 : 1;
    if (decoder.lines.widen < 0) rows *= static_cast<uint32_t>(1 - decoder.lines.widen);
    return rows;
}

bool keepRow(void* context, const PixelWord* line) {
    tovix_decoder& decoder = *static_cast<tovix_decoder*>(context);
    const std::size_t width = static_cast<std::size_t>(decoder.lines.outWidth);
    decoder.rows.insert(decoder.rows.end(), line, line + width);
    ++decoder.rowsReady;
    return true;
}

// Decodes the next line into the rows it gives; false when decoding has ended (the
// status says how).
bool decodeMore(tovix_decoder& decoder) {
    PicImage& picture = *decoder.picture;
    decoder.rows.clear();
    decoder.rowsReady = 0;
    decoder.nextRow = 0;
    PicResult result = PicResult::ok;
    const int16_t y = picture.decoder.walk.y;
    const PixelWord* decoded = decodeNextLine(picture, result);
    if (decoded == nullptr) {
        decoder.status = result != PicResult::ok ? errorOf(result, false)
                         : decoder.partial       ? TOVIX_ERROR_NO_MEMORY
                                                 : TOVIX_DONE;
        return false;
    }
    // keepRow takes every row, so both halves of a split line are always kept.
    passDecodedLine(picture, decoder.lines, decoded, y, LineTarget{&decoder, keepRow});
    return true;
}

// The next row's pixel words, or nothing with the status.
const PixelWord* nextRow(tovix_decoder& decoder) {
    decoder.started = true;
    if (decoder.status != TOVIX_OK) return nullptr;
    while (decoder.nextRow >= decoder.rowsReady) {
        if (!decodeMore(decoder)) return nullptr;
    }
    const std::size_t width = static_cast<std::size_t>(decoder.lines.outWidth);
    return decoder.rows.data() + width * decoder.nextRow++;
}

// The entries of the picture's palette: 2^depth, or 0 without one (the opening
// leaves a palette only where the depth is 8 or less).
std::size_t paletteEntries(const PicImage& picture) {
    return picture.palette ? std::size_t{1} << picture.depth : 0;
}

// TOVIX_OK when a row of bytesPerPixel bytes a pixel fits, else what the call gives.
int rowCheck(tovix_decoder* decoder, const void* out, std::size_t size, std::size_t bytesPerPixel) {
    if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
    if (decoder->status != TOVIX_OK) return decoder->status;
    // A call without room once every line has been decoded and handed out tells how
    // the picture ended.
    const PicImage& picture = *decoder->picture;
    if (size == 0 && decoder->nextRow >= decoder->rowsReady && picture.decoder.walk.y >= picture.lines) {
        nextRow(*decoder);
        return decoder->status;
    }
    // A header whose width does not fit the decoder's 16 bits reads as a negative
    // width: such a row needs no room, and the decoding then says what is wrong.
    const int width = decoder->lines.outWidth;
    std::size_t needed = width > 0 ? static_cast<std::size_t>(width) * bytesPerPixel : 0;
    if (size < needed || (out == nullptr && needed > 0)) return TOVIX_ERROR_ARGUMENT;
    return TOVIX_OK;
}

// One of the line packings of base/line_packing.h, the writers' own.
using RowPacking = uint8_t* (*)(uint8_t* out, const PixelWord* line, int32_t width);

// The next row into out, bytesPerPixel bytes a pixel as pack lays them out.
int deliverRow(tovix_decoder* decoder, uint8_t* out, std::size_t size, std::size_t bytesPerPixel, RowPacking pack) {
    int checked = rowCheck(decoder, out, size, bytesPerPixel);
    if (checked != TOVIX_OK) return checked;
    const PixelWord* row = nextRow(*decoder);
    if (row == nullptr) return decoder->status;
    pack(out, row, decoder->lines.outWidth);
    return TOVIX_OK;
}

}  // namespace

extern "C" {

tovix_decoder* tovix_open_file(const char* path, int* error) {
    if (path == nullptr) {
        if (error != nullptr) *error = TOVIX_ERROR_ARGUMENT;
        return nullptr;
    }
    return openStream(dosAdopt(std::fopen(path, "rb")), path, error);
}

tovix_decoder* tovix_open_memory(const void* data, size_t size, int* error) {
    if (data == nullptr && size > 0) {
        if (error != nullptr) *error = TOVIX_ERROR_ARGUMENT;
        return nullptr;
    }
    // Nothing at all is not a picture; fmemopen refuses an empty buffer.
    if (size == 0) {
        if (error != nullptr) *error = TOVIX_ERROR_NOT_PIC;
        return nullptr;
    }
    // The stream only reads: the buffer is not written through the pointer.
    return openStream(dosAdopt(::fmemopen(const_cast<void*>(data), size, "rb")), "(memory)", error);
}

tovix_decoder* tovix_open_stream(FILE* stream, int* error) {
    if (stream == nullptr) {
        if (error != nullptr) *error = TOVIX_ERROR_ARGUMENT;
        return nullptr;
    }
    return openStream(dosBorrow(stream), "(stream)", error);
}

int tovix_get_info(const tovix_decoder* decoder, tovix_info* info) {
    if (decoder == nullptr || info == nullptr) return TOVIX_ERROR_ARGUMENT;
    const PicImage& picture = *decoder->picture;
    *info = tovix_info{};
    info->width = static_cast<uint32_t>(decoder->lines.outWidth < 0 ? 0 : decoder->lines.outWidth);
    // A picture without pixels gives no row at all.
    bool empty = picture.width <= 0 || picture.height <= 0;
    info->height = empty ? 0 : static_cast<uint32_t>(picture.height) * rowsPerLine(*decoder);
    info->stored_width = static_cast<uint32_t>(picture.width < 0 ? 0 : picture.width);
    info->stored_height = static_cast<uint32_t>(picture.height < 0 ? 0 : picture.height);
    info->depth = picture.depth;
    info->machine = picture.machine;
    info->mode = picture.mode;
    info->type_word = picture.typeWord;
    info->aspect_x = picture.aspectX;
    info->aspect_y = picture.aspectY;
    info->position_x = picture.posX;
    info->position_y = picture.posY;
    info->has_palette = picture.palette ? 1 : 0;
    info->palette_size = static_cast<int>(paletteEntries(picture));
    info->ran_past_end = picture.in.overruns > 0 ? 1 : 0;
    info->comment = decoder->comment.c_str();
    info->author = decoder->author.c_str();
    return TOVIX_OK;
}

int tovix_set_widening(tovix_decoder* decoder, int divisor) {
    if (decoder == nullptr || divisor < 0 || divisor > 5) return TOVIX_ERROR_ARGUMENT;
    if (decoder->started) return TOVIX_ERROR_STATE;
    startLineProcessing(decoder->lines, *decoder->picture);
    if (divisor > 0) setupWidening(decoder->lines, *decoder->picture, static_cast<int16_t>(divisor));
    return TOVIX_OK;
}

int tovix_decode_row(tovix_decoder* decoder, uint8_t* rgb, size_t size) {
    return deliverRow(decoder, rgb, size, 3, packRgb);
}

int tovix_decode_row_indices(tovix_decoder* decoder, uint8_t* indices, size_t size) {
    return deliverRow(decoder, indices, size, 1, packIndices);
}

int tovix_get_palette(const tovix_decoder* decoder, uint8_t* rgb, size_t size) {
    if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
    const PicImage& picture = *decoder->picture;
    const std::size_t entries = paletteEntries(picture);
    if (entries == 0) return 0;
    if (rgb == nullptr || size < entries * 3) return TOVIX_ERROR_ARGUMENT;
    std::memcpy(rgb, picture.palette.get(), entries * 3);
    return static_cast<int>(entries);
}

void tovix_close(tovix_decoder* decoder) {
    if (decoder == nullptr) return;
    closePic(std::move(decoder->picture));
    delete decoder;
}

const char* tovix_strerror(int error) {
    switch (error) {
        case TOVIX_OK: return "success";
        case TOVIX_DONE: return "every row has been delivered";
        case TOVIX_ERROR_OPEN: return "the file cannot be opened";
        case TOVIX_ERROR_NOT_PIC: return "not a PIC picture (it does not begin with \"PIC\")";
        case TOVIX_ERROR_HEADER: return "the PIC header is damaged or cut short";
        case TOVIX_ERROR_UNSUPPORTED: return "a depth or palette this decoder cannot read";
        case TOVIX_ERROR_NO_MEMORY: return "not enough memory for the picture";
        case TOVIX_ERROR_TRUNCATED: return "the picture data ends too early";
        case TOVIX_ERROR_ARGUMENT: return "a bad argument: a null pointer or a buffer too small for a row";
        case TOVIX_ERROR_STATE: return "no longer possible: rows have been decoded";
        default: return "unknown error";
    }
}

const char* tovix_version(void) { return "1.0.0"; }

}  // extern "C"
