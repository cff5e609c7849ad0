// The C API of libtovix over the row source: a decoder record that holds the row
// source, the host's options and the comment and author in UTF-8, every block of
// it from the host's allocator, and the PNG writer while tovix_write_png hands its
// file to the host. No exception leaves an entry point: each would be a shortage of
// memory, and is given as one.
#include "tovix.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "base/byte_source.h"
#include "base/line_packing.h"
#include "base/memory_hooks.h"
#include "base/sjis_utf8.h"
#include "lineproc/resolution.h"
#include "lineproc/row_source.h"
#include "pic/pic_open.h"
#include "platform/dos_file.h"
#include "writers/writer_records.h"

// The PNG writer of tovix_write_png: libpng's, or in a build without libpng (the
// browser's, which defines TOVIX_PLAIN_PNG) the one that writes the same chunks and
// rows itself, in stored deflate blocks.
#ifdef TOVIX_PLAIN_PNG
#include "writers/png_plain_writer.h"
using LibraryPngWriter = PlainPngWriter;
constexpr auto openLibraryPng = openPlainPng;
constexpr auto writeLibraryPngLine = writePlainPngLine;
constexpr auto endLibraryPng = endPlainPng;
#else
#include "writers/png_writer.h"
using LibraryPngWriter = PngWriter;
constexpr auto openLibraryPng = openPng;
constexpr auto writeLibraryPngLine = writePngLine;
constexpr auto endLibraryPng = endPng;
#endif

// A PNG file on its way to the host's write function: the program's PNG writer with
// its output in a sink whose writes are the host's, and the first failure its events
// told. The writer goes first when the record goes, its output before the sink.
struct PngStream {
    tovix_write_fn write = nullptr;  // the host's, as the last call gave it
    void* user = nullptr;
    long handed = 0;                 // bytes of the file handed over so far
    int failure = TOVIX_OK;          // the first failure the writer told
    OutputSink sink;
    std::unique_ptr<LibraryPngWriter> writer;
};

struct tovix_decoder {
    MemoryHooks memory;           // every block of the decoder, this record's own among them
    DosFilePtr file;              // a file of tovix_open_file, or a stream borrowed from the caller
    MemoryBytes bytes;            // the data of tovix_open_memory
    tovix_read_fn read = nullptr;  // the reader of tovix_open_reader
    void* readUser = nullptr;
    RowSource rows;
    int status = TOVIX_OK;        // TOVIX_DONE or an error, once the rows have ended
    int32_t rowsTaken = 0;        // rows handed out
    int32_t allFrom = -1;         // the first row of tovix_decode_all's buffer, once it has been called
    Block<char> comment;          // UTF-8
    Block<char> author;           // UTF-8
    std::unique_ptr<PngStream> png;  // the PNG of tovix_write_png while it is being written
    int pngThreads = 0;           // the options' png_threads
};

namespace {

using DecoderPtr = Record<tovix_decoder>;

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
        case PicResult::overLimit: return TOVIX_ERROR_LIMIT;
        case PicResult::readFailed: return TOVIX_ERROR_READ;
        case PicResult::needMore: return TOVIX_NEED_MORE;
        case PicResult::refused: break;
    }
    return TOVIX_ERROR_STATE;
}

tovix_decoder* fail(int* error, int code) {
    if (error != nullptr) *error = code;
    return nullptr;
}

// The options as the hooks and limits of a row source; false for options that are
// not whole (a struct_size too small for its first field, one hook without the
// other).
bool readOptions(const tovix_options* options, MemoryHooks& memory, RowSourceOptions& rows, int& pngThreads) {
    if (options == nullptr) return true;
    const std::size_t size = options->struct_size;
    auto has = [size](std::size_t offset, std::size_t bytes) { return size >= offset + bytes; };
    if (!has(0, sizeof options->struct_size)) return false;
    if (has(offsetof(tovix_options, max_pixels), sizeof options->max_pixels)) rows.maxPixels = options->max_pixels;
    if (has(offsetof(tovix_options, max_memory), sizeof options->max_memory)) rows.maxMemory = options->max_memory;
    if (has(offsetof(tovix_options, alloc), sizeof options->alloc)) memory.alloc = options->alloc;
    if (has(offsetof(tovix_options, release), sizeof options->release)) memory.release = options->release;
    if (has(offsetof(tovix_options, alloc_user), sizeof options->alloc_user)) memory.user = options->alloc_user;
    if (has(offsetof(tovix_options, png_threads), sizeof options->png_threads)) pngThreads = options->png_threads;
    if (pngThreads < 0) return false;
    return (memory.alloc == nullptr) == (memory.release == nullptr);
}

std::ptrdiff_t readCallback(void* user, void* buffer, std::size_t size) {
    tovix_decoder& decoder = *static_cast<tovix_decoder*>(user);
    return decoder.read(decoder.readUser, buffer, size);
}

// A text of the picture in UTF-8, in a block of the decoder's hooks; false when the
// block cannot be had.
bool keepUtf8(tovix_decoder& decoder, const char* sjis, Block<char>& out) {
    const std::size_t length = std::strlen(sjis);
    out = allocateBlock<char>(&decoder.memory, utf8Capacity(length));
    if (!out) return false;
    utf8FromSjis(std::string_view(sjis, length), out.get());
    return true;
}

// Opens the row source over the decoder's bytes, which the caller has set up: the
// whole decoder, or nothing with the error.
tovix_decoder* openDecoder(DecoderPtr decoder, const ByteSource& source, const RowSourceOptions& options,
                           int* error) {
    RowSourceOptions rows = options;
    rows.open.memory = &decoder->memory;
    // The library never stops a host's process, and a read error is the host's to
    // know of: it ends the picture with TOVIX_ERROR_READ.
    rows.open.stopAtReadError = true;
    PicResult result = openRowSource(decoder->rows, source, rows);
    if (result != PicResult::ok) return fail(error, errorOf(result, true));
    // A depth without a colour reader is known from the header: no row could come.
    if (decoder->rows.picture->reader.read == nullptr) return fail(error, TOVIX_ERROR_UNSUPPORTED);
    const PicImage& picture = *decoder->rows.picture;
    // The program goes on without the fields of a /MM/ header that it had no memory
    // to read, saying so; a host would get the wrong comment and no author, unsaid.
    if (picture.mmUnread) return fail(error, TOVIX_ERROR_NO_MEMORY);
    if (!keepUtf8(*decoder, shownCommentOf(picture), decoder->comment) ||
        !keepUtf8(*decoder, picture.author, decoder->author)) {
        return fail(error, TOVIX_ERROR_NO_MEMORY);
    }
    if (error != nullptr) *error = TOVIX_OK;
    return decoder.release();
}

// A new decoder record from the options' allocator, holding that allocator; nothing
// with the error for options that are not whole or memory that cannot be had.
DecoderPtr newDecoder(const tovix_options* options, RowSourceOptions& rows, int* error) {
    MemoryHooks memory;
    int pngThreads = 0;
    if (!readOptions(options, memory, rows, pngThreads)) {
        fail(error, TOVIX_ERROR_ARGUMENT);
        return DecoderPtr(nullptr, RecordRelease<tovix_decoder>{nullptr});
    }
    DecoderPtr decoder = makeRecord<tovix_decoder>(&memory);
    if (!decoder) {
        fail(error, TOVIX_ERROR_NO_MEMORY);
        return decoder;
    }
    decoder->memory = memory;
    decoder->pngThreads = pngThreads;
    decoder.get_deleter().hooks = &decoder->memory;
    decoder->comment = Block<char>(nullptr, BlockRelease<char>{&decoder->memory});
    decoder->author = Block<char>(nullptr, BlockRelease<char>{&decoder->memory});
    return decoder;
}

// Opens over a DOS stream that the decoder then holds.
tovix_decoder* openOverFile(DosFilePtr file, const tovix_options* options, int* error) {
    RowSourceOptions rows;
    DecoderPtr decoder = newDecoder(options, rows, error);
    if (!decoder) return nullptr;
    decoder->file = std::move(file);
    ByteSource source = fileSource(*decoder->file);
    return openDecoder(std::move(decoder), source, rows, error);
}

// Whether another row can still come.
bool rowsRemain(const tovix_decoder& decoder) {
    return decoder.status == TOVIX_OK && decoder.rowsTaken < rowCount(decoder.rows);
}

// The status once the rows have ended with the result: done, or the error. A picture
// of which memory allowed only the top ends without its last rows.
int endStatus(const tovix_decoder& decoder, PicResult result) {
    if (result != PicResult::ok) return errorOf(result, false);
    return decoder.rows.partial ? TOVIX_ERROR_NO_MEMORY : TOVIX_DONE;
}

// The next row's pixel words, or nothing with the status to give: the end (kept),
// or TOVIX_NEED_MORE (not kept).
const PixelWord* takeRow(tovix_decoder& decoder, int& status) {
    PicResult result = PicResult::ok;
    const PixelWord* row = nextRow(decoder.rows, result);
    if (row != nullptr) {
        ++decoder.rowsTaken;
        status = TOVIX_OK;
        return row;
    }
    if (result == PicResult::needMore) {
        status = TOVIX_NEED_MORE;
        return nullptr;
    }
    decoder.status = endStatus(decoder, result);
    status = decoder.status;
    return nullptr;
}

// One of the line packings of base/line_packing.h, the writers' own.
using RowPacking = uint8_t* (*)(uint8_t* out, const PixelWord* line, int32_t width);

// The next row into out, bytesPerPixel bytes a pixel as pack lays them out.
int deliverRow(tovix_decoder* decoder, uint8_t* out, std::size_t size, std::size_t bytesPerPixel, RowPacking pack) {
    if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
    if (decoder->status != TOVIX_OK) return decoder->status;
    // The rows of a PNG being written are the writer's.
    if (decoder->png) return TOVIX_ERROR_STATE;
    // A call without room once every row has been handed out tells how the picture
    // ended.
    int status = TOVIX_OK;
    if (size == 0 && !rowsRemain(*decoder)) {
        if (takeRow(*decoder, status) != nullptr) return TOVIX_ERROR_STATE;
        return status;
    }
    const std::size_t needed = static_cast<std::size_t>(rowWidth(decoder->rows)) * bytesPerPixel;
    if (size < needed || out == nullptr) return TOVIX_ERROR_ARGUMENT;
    const PixelWord* row = takeRow(*decoder, status);
    if (row != nullptr) pack(out, row, rowWidth(decoder->rows));
    return status;
}

// The entries of the picture's palette: 2^depth, or 0 without one (the opening
// leaves a palette only where the depth is 8 or less).
std::size_t paletteEntries(const PicImage& picture) {
    return picture.palette ? std::size_t{1} << picture.depth : 0;
}

// Runs an entry point's body; anything thrown inside (the C++ library's own memory
// running out) comes out as a shortage of memory, through `failed`.
template <class Body, class Failed>
auto guarded(Body body, Failed failed) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        return failed();
    }
}

// --- tovix_write_png --------------------------------------------------------------

// The sink's write: the bytes go to the host's function, which must take them in
// their order (the PNG writer writes straight on; a write elsewhere is refused).
bool handToHost(void* user, const std::string&, long offset, const void* data, std::size_t size) {
    PngStream& png = *static_cast<PngStream*>(user);
    if (offset != png.handed) return false;
    if (size == 0) return true;
    if (png.write(png.user, data, size) != 0) return false;
    png.handed += static_cast<long>(size);
    return true;
}

// The host has had every byte by then: there is nothing to put in place.
void commitNothing(void*, const std::string&) {}

// The writer's events as the library's results: the first failure is kept.
void keepPngFailure(void* context, Event event, const EventArgs&) {
    PngStream& png = *static_cast<PngStream*>(context);
    if (png.failure != TOVIX_OK) return;
    if (event == Event::noMemory) png.failure = TOVIX_ERROR_NO_MEMORY;
    if (event == Event::writeError || event == Event::cannotOpen || event == Event::nameTooLong)
        png.failure = TOVIX_ERROR_WRITE;
}

// The size of the PIC file, which chooses the compression of RGB rows: the caller's,
// or that of the file or memory the decoder reads (0, unknown, for a reader).
long codedBytesOf(const tovix_decoder& decoder, uint64_t given) {
    constexpr uint64_t most = static_cast<uint64_t>(std::numeric_limits<long>::max());
    if (given != 0) return static_cast<long>(given < most ? given : most);
    if (decoder.read != nullptr) return 0;
    if (decoder.file) return dosFileSize(*decoder.file) > 0 ? dosFileSize(*decoder.file) : 0;
    return static_cast<long>(decoder.bytes.size < most ? decoder.bytes.size : most);
}

// Gets the rows ready and opens the writer, whose chunks before the rows go to the
// host at once: TOVIX_OK with the PNG in the decoder, or why not.
int startPng(tovix_decoder& decoder, uint64_t codedSize, tovix_write_fn write, void* user) {
    PicResult prepared = prepareRows(decoder.rows);
    if (prepared != PicResult::ok) return errorOf(prepared, false);
    std::unique_ptr<PngStream> png(new PngStream);
    png->write = write;
    png->user = user;
    png->sink.write = handToHost;
    png->sink.commit = commitNothing;
    png->sink.user = png.get();
    // The records the program's conversion gives the writer, without a date to copy.
    RowRecords records = rowRecordsOf(decoder.rows, nullptr, false);
    records.facts.codedBytes = codedBytesOf(decoder, codedSize);
    OutputTarget target;
    target.name = "PNG";
    target.sink = &png->sink;
    target.pngThreads = decoder.pngThreads;
    png->writer = openLibraryPng(target, records.rows, records.facts, EventSink{png.get(), keepPngFailure});
    if (!png->writer) return png->failure != TOVIX_OK ? png->failure : TOVIX_ERROR_WRITE;
    decoder.png = std::move(png);
    return TOVIX_OK;
}

// The end of the rows, as takeRow gave it: with every row in, the file ended and
// TOVIX_OK; otherwise the rows' error. The writer goes either way.
int endPngStream(tovix_decoder& decoder, int status) {
    std::unique_ptr<PngStream> png = std::move(decoder.png);
    if (status != TOVIX_DONE) return status;
    if (endLibraryPng(*png->writer) && finishOutputStream(png->writer->output)) return TOVIX_OK;
    decoder.status = png->failure != TOVIX_OK ? png->failure : TOVIX_ERROR_WRITE;
    return decoder.status;
}

// The failure of the writer ends the picture: the rows taken are gone with it.
int failPngStream(tovix_decoder& decoder) {
    std::unique_ptr<PngStream> png = std::move(decoder.png);
    decoder.status = png->failure != TOVIX_OK ? png->failure : TOVIX_ERROR_WRITE;
    return decoder.status;
}

// The failure of an open that threw, and of a call that threw.
auto openFailed(int* error) {
    return [error] { return fail(error, TOVIX_ERROR_NO_MEMORY); };
}
int noMemory() { return TOVIX_ERROR_NO_MEMORY; }

}  // namespace

extern "C" {

tovix_decoder* tovix_open_file_with(const char* path, const tovix_options* options, int* error) {
    return guarded([&]() -> tovix_decoder* {
        if (path == nullptr) return fail(error, TOVIX_ERROR_ARGUMENT);
        std::FILE* stream = std::fopen(path, "rb");
        if (stream == nullptr) return fail(error, TOVIX_ERROR_OPEN);
        DosFilePtr file = dosAdopt(stream);
        // A directory opens for reading here, and a device may never end: only a file
        // or a pipe holds a picture.
        struct stat status {};
        if (::fstat(::fileno(stream), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode)))
            return fail(error, TOVIX_ERROR_OPEN);
        return openOverFile(std::move(file), options, error);
    }, openFailed(error));
}

tovix_decoder* tovix_open_file(const char* path, int* error) { return tovix_open_file_with(path, nullptr, error); }

tovix_decoder* tovix_open_memory_with(const void* data, size_t size, const tovix_options* options, int* error) {
    return guarded([&]() -> tovix_decoder* {
        if (data == nullptr && size > 0) return fail(error, TOVIX_ERROR_ARGUMENT);
        // Nothing at all is not a picture.
        if (size == 0) return fail(error, TOVIX_ERROR_NOT_PIC);
        RowSourceOptions rows;
        DecoderPtr decoder = newDecoder(options, rows, error);
        if (!decoder) return nullptr;
        decoder->bytes = MemoryBytes{static_cast<const uint8_t*>(data), size, 0};
        ByteSource source = memorySource(decoder->bytes);
        return openDecoder(std::move(decoder), source, rows, error);
    }, openFailed(error));
}

tovix_decoder* tovix_open_memory(const void* data, size_t size, int* error) {
    return tovix_open_memory_with(data, size, nullptr, error);
}

tovix_decoder* tovix_open_reader(tovix_read_fn read, void* user, const tovix_options* options, int* error) {
    return guarded([&]() -> tovix_decoder* {
        if (read == nullptr) return fail(error, TOVIX_ERROR_ARGUMENT);
        RowSourceOptions rows;
        DecoderPtr decoder = newDecoder(options, rows, error);
        if (!decoder) return nullptr;
        decoder->read = read;
        decoder->readUser = user;
        // Any reader may say that its bytes have not come yet.
        ByteSource source{readCallback, decoder.get(), true};
        return openDecoder(std::move(decoder), source, rows, error);
    }, openFailed(error));
}

tovix_decoder* tovix_open_stream(FILE* stream, int* error) {
    return guarded([&]() -> tovix_decoder* {
        if (stream == nullptr) return fail(error, TOVIX_ERROR_ARGUMENT);
        return openOverFile(dosBorrow(stream), nullptr, error);
    }, openFailed(error));
}

int tovix_get_info(const tovix_decoder* decoder, tovix_info* info) {
    if (decoder == nullptr || info == nullptr) return TOVIX_ERROR_ARGUMENT;
    const PicImage& picture = *decoder->rows.picture;
    *info = tovix_info{};
    info->width = static_cast<uint32_t>(rowWidth(decoder->rows));
    info->height = static_cast<uint32_t>(rowCount(decoder->rows));
    info->stored_width = static_cast<uint32_t>(picture.width);
    info->stored_height = static_cast<uint32_t>(picture.height);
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
    info->ran_past_end = rowsRanPastEnd(decoder->rows) ? 1 : 0;
    info->comment = decoder->comment.get();
    info->author = decoder->author.get();
    return TOVIX_OK;
}

int tovix_set_widening(tovix_decoder* decoder, int divisor) {
    if (decoder == nullptr || divisor < 0 || divisor > 5) return TOVIX_ERROR_ARGUMENT;
    if (decoder->rows.started || decoder->png) return TOVIX_ERROR_STATE;
    return guarded([&] { return errorOf(setRowWidening(decoder->rows, static_cast<int16_t>(divisor)), false); },
                   noMemory);
}

int tovix_decode_row(tovix_decoder* decoder, uint8_t* rgb, size_t size) {
    return guarded([&] { return deliverRow(decoder, rgb, size, 3, packRgb); }, noMemory);
}

int tovix_decode_row_indices(tovix_decoder* decoder, uint8_t* indices, size_t size) {
    return guarded([&] { return deliverRow(decoder, indices, size, 1, packIndices); }, noMemory);
}

int tovix_decode_all(tovix_decoder* decoder, void* pixels, size_t stride, size_t size) {
    return guarded([&]() -> int {
        if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
        if (decoder->status != TOVIX_OK) return decoder->status;
        if (decoder->png) return TOVIX_ERROR_STATE;
        const std::size_t width = static_cast<std::size_t>(rowWidth(decoder->rows));
        // The buffer's first row is the first that remained when the call was first
        // made: a call after TOVIX_NEED_MORE goes on where the last one stopped.
        const int32_t first = decoder->allFrom >= 0 ? decoder->allFrom : decoder->rowsTaken;
        const std::size_t rows = static_cast<std::size_t>(rowCount(decoder->rows) - first);
        // The buffer holds every one of those rows, the last without the stride's padding.
        if (rows > 0 && (pixels == nullptr || stride < width * 3 || size < width * 3 ||
                         (size - width * 3) / stride < rows - 1)) {
            return TOVIX_ERROR_ARGUMENT;
        }
        decoder->allFrom = first;
        uint8_t* out = static_cast<uint8_t*>(pixels);
        for (;;) {
            int status = TOVIX_OK;
            const PixelWord* row = takeRow(*decoder, status);
            if (row == nullptr) return status;
            packRgb(out + static_cast<std::size_t>(decoder->rowsTaken - 1 - first) * stride, row,
                    static_cast<int32_t>(width));
        }
    }, noMemory);
}

int tovix_finish(tovix_decoder* decoder) {
    if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
    return guarded([&]() -> int {
        if (decoder->status == TOVIX_OK) {
            // The rows may all have been taken without the call that sees their end.
            if (rowsRemain(*decoder)) return TOVIX_ERROR_STATE;
            int status = TOVIX_OK;
            if (takeRow(*decoder, status) != nullptr) return TOVIX_ERROR_STATE;
            if (status == TOVIX_NEED_MORE) return TOVIX_ERROR_STATE;
        }
        if (decoder->status != TOVIX_DONE) return decoder->status;
        return rowsRanPastEnd(decoder->rows) ? TOVIX_ERROR_TRUNCATED : TOVIX_OK;
    }, noMemory);
}

int tovix_write_png(tovix_decoder* decoder, uint64_t coded_size, tovix_write_fn write, void* user) {
    return guarded([&]() -> int {
        if (decoder == nullptr || write == nullptr) return TOVIX_ERROR_ARGUMENT;
        if (!decoder->png) {
            if (decoder->status < TOVIX_OK) return decoder->status;
            // The file holds every row: none may have gone elsewhere.
            if (decoder->status != TOVIX_OK || decoder->rows.started || decoder->allFrom >= 0)
                return TOVIX_ERROR_STATE;
            // A failure here ends the picture too: the host may have had some bytes.
            const int started = startPng(*decoder, coded_size, write, user);
            if (started != TOVIX_OK) return decoder->status = started;
        }
        PngStream& png = *decoder->png;
        png.write = write;
        png.user = user;
        for (;;) {
            int status = TOVIX_OK;
            const PixelWord* row = takeRow(*decoder, status);
            if (row == nullptr) return status == TOVIX_NEED_MORE ? status : endPngStream(*decoder, status);
            if (!writeLibraryPngLine(*png.writer, row)) return failPngStream(*decoder);
        }
    }, [decoder] {
        // What threw may have left the writer anywhere: the picture ends with it.
        if (decoder != nullptr) {
            decoder->png.reset();
            decoder->status = TOVIX_ERROR_NO_MEMORY;
        }
        return TOVIX_ERROR_NO_MEMORY;
    });
}

int tovix_get_resolution(const tovix_decoder* decoder, int* horizontal, int* vertical) {
    if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
    return tovix_resolution(decoder->rows.lines.outAspectX, decoder->rows.lines.outAspectY, horizontal, vertical);
}

int tovix_resolution(int aspect_x, int aspect_y, int* horizontal, int* vertical) {
    if (horizontal == nullptr || vertical == nullptr) return TOVIX_ERROR_ARGUMENT;
    bool known = true;
    Resolution resolution = resolutionOf(static_cast<int16_t>(aspect_x), static_cast<int16_t>(aspect_y), known);
    *horizontal = resolution.horizontal;
    *vertical = resolution.vertical;
    return TOVIX_OK;
}

int tovix_get_palette(const tovix_decoder* decoder, uint8_t* rgb, size_t size) {
    if (decoder == nullptr) return TOVIX_ERROR_ARGUMENT;
    const PicImage& picture = *decoder->rows.picture;
    const std::size_t entries = paletteEntries(picture);
    if (entries == 0) return 0;
    if (rgb == nullptr || size < entries * 3) return TOVIX_ERROR_ARGUMENT;
    std::memcpy(rgb, picture.palette.get(), entries * 3);
    return static_cast<int>(entries);
}

void tovix_close(tovix_decoder* decoder) {
    if (decoder == nullptr) return;
    closeRowSource(decoder->rows);
    DecoderPtr(decoder, RecordRelease<tovix_decoder>{&decoder->memory}).reset();
}

const char* tovix_strerror(int error) {
    switch (error) {
        case TOVIX_OK: return "success";
        case TOVIX_DONE: return "every row has been delivered";
        case TOVIX_NEED_MORE: return "the reader has no more bytes yet";
        case TOVIX_ERROR_OPEN: return "the file cannot be opened";
        case TOVIX_ERROR_NOT_PIC: return "not a PIC picture (it does not begin with \"PIC\")";
        case TOVIX_ERROR_HEADER: return "the PIC header is damaged or cut short";
        case TOVIX_ERROR_UNSUPPORTED: return "a depth or palette this decoder cannot read";
        case TOVIX_ERROR_NO_MEMORY: return "not enough memory for the picture";
        case TOVIX_ERROR_TRUNCATED: return "the picture data ends too early";
        case TOVIX_ERROR_ARGUMENT: return "a bad argument: a null pointer or a buffer too small for a row";
        case TOVIX_ERROR_STATE: return "not possible now: rows have been decoded, or some remain";
        case TOVIX_ERROR_LIMIT: return "the picture is larger than the limits set for it";
        case TOVIX_ERROR_READ: return "the data cannot be read";
        case TOVIX_ERROR_WRITE: return "the output cannot be written";
        default: return "unknown error";
    }
}

#define TOVIX_DIGITS_OF(number) #number
#define TOVIX_TEXT_OF(number) TOVIX_DIGITS_OF(number)
const char* tovix_version(void) {
    return TOVIX_TEXT_OF(TOVIX_VERSION_MAJOR) "." TOVIX_TEXT_OF(TOVIX_VERSION_MINOR) "." TOVIX_TEXT_OF(TOVIX_VERSION_PATCH);
}
#undef TOVIX_TEXT_OF
#undef TOVIX_DIGITS_OF

}  // extern "C"
