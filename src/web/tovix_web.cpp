// The web page's host of the C API (web/page.js calls it in the WebAssembly build):
// a file's bytes in, and out one record of the picture's header fields with either
// its rows, as tovix_decode_all gives them, or its PNG file, as tovix_write_png
// writes it; or the library's error. The decoder opens with limits, so that a
// header that claims a huge picture is refused before anything of its size is
// asked for, and every shortage of memory (the page's memory grows until the
// browser refuses, and then malloc gives NULL) is TOVIX_ERROR_NO_MEMORY.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tovix.h"

namespace {

// The most a picture may have: 64 Mi pixels (8192 x 8192; the largest PIC screens
// are 1024 x 1024), which with the code map and the rows comes to some 230 MB, and
// the decoder's own memory; a phone's browser gives a page about that much.
constexpr uint64_t kMostPixels = uint64_t{1} << 26;
constexpr uint64_t kMostMemory = uint64_t{256} << 20;

}  // namespace

extern "C" {

// What the page reads, word by word (each field is 32 bits in the WebAssembly
// build: the page reads them by their index).
struct tovix_web_result {
    int32_t error;            // 0, or the library's error code
    const char* message;      // tovix_strerror(error)
    int32_t finish;           // tovix_finish once the rows are in: 0, or TOVIX_ERROR_TRUNCATED
    uint32_t width, height;   // of the rows delivered (widened when asked)
    int32_t depth, machine;
    int32_t aspect_x, aspect_y;
    int32_t position_x, position_y;
    int32_t dpi_x, dpi_y;     // tovix_get_resolution of the rows
    uint8_t* data;            // the rows (width x 3 bytes each, top first) or the PNG file
    uint32_t size;            // its bytes
    char* comment;            // UTF-8, ending in a zero byte
    char* author;
};

#if defined(__wasm32__)
static_assert(sizeof(tovix_web_result) == 17 * 4, "the page reads 17 words");
#endif

}  // extern "C"

namespace {

// A copy of a text in a block of its own; NULL when none can be had.
char* copyText(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

// The PNG file as it comes, in a block that doubles when it is full.
struct GrowingBytes {
    uint8_t* data = nullptr;
    std::size_t size = 0, capacity = 0;
    bool noMemory = false;
};

int takeBytes(void* user, const void* data, size_t size) {
    GrowingBytes& out = *static_cast<GrowingBytes*>(user);
    if (size > out.capacity - out.size) {
        std::size_t capacity = out.capacity > 0 ? out.capacity : 65536;
        while (capacity - out.size < size) capacity *= 2;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(out.data, capacity));
        if (grown == nullptr) {
            out.noMemory = true;
            return 1;
        }
        out.data = grown;
        out.capacity = capacity;
    }
    std::memcpy(out.data + out.size, data, size);
    out.size += size;
    return 0;
}

// The rows or the PNG of an open decoder into the record: TOVIX_OK, or the error.
int deliver(tovix_decoder* decoder, tovix_web_result& result, bool png) {
    if (png) {
        GrowingBytes out;
        int error = tovix_write_png(decoder, 0, takeBytes, &out);
        if (error != TOVIX_OK) {
            std::free(out.data);
            return out.noMemory ? TOVIX_ERROR_NO_MEMORY : error;
        }
        result.data = out.data;
        result.size = static_cast<uint32_t>(out.size);
        return TOVIX_OK;
    }
    const std::size_t bytes = static_cast<std::size_t>(result.width) * result.height * 3;
    result.data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
    if (result.data == nullptr) return TOVIX_ERROR_NO_MEMORY;
    result.size = static_cast<uint32_t>(bytes);
    int status = tovix_decode_all(decoder, result.data, static_cast<std::size_t>(result.width) * 3, bytes);
    return status == TOVIX_DONE ? TOVIX_OK : status;
}

int decodeInto(const uint8_t* data, size_t size, int widen, int png, tovix_web_result& result) {
    tovix_options options{};
    options.struct_size = sizeof options;
    options.max_pixels = kMostPixels;
    options.max_memory = kMostMemory;
    int error = TOVIX_OK;
    tovix_decoder* decoder = tovix_open_memory_with(data, size, &options, &error);
    if (decoder == nullptr) return error;
    if (widen != 0) error = tovix_set_widening(decoder, 3);
    tovix_info info{};
    if (error == TOVIX_OK) error = tovix_get_info(decoder, &info);
    if (error == TOVIX_OK) {
        result.width = info.width;
        result.height = info.height;
        result.depth = info.depth;
        result.machine = info.machine;
        result.aspect_x = info.aspect_x;
        result.aspect_y = info.aspect_y;
        result.position_x = info.position_x;
        result.position_y = info.position_y;
        error = tovix_get_resolution(decoder, &result.dpi_x, &result.dpi_y);
    }
    if (error == TOVIX_OK) {
        result.comment = copyText(info.comment);
        result.author = copyText(info.author);
        if (result.comment == nullptr || result.author == nullptr) error = TOVIX_ERROR_NO_MEMORY;
    }
    if (error == TOVIX_OK) error = deliver(decoder, result, png != 0);
    if (error == TOVIX_OK) result.finish = tovix_finish(decoder);
    tovix_close(decoder);
    return error;
}

}  // namespace

extern "C" {

void tovix_web_free(tovix_web_result* result) {
    if (result == nullptr) return;
    std::free(result->data);
    std::free(result->comment);
    std::free(result->author);
    std::free(result);
}

// The picture in the size bytes at data (the caller's, freed by the caller after
// the call): its rows (png 0) or its PNG file (png 1), widened as `tovix -x` widens
// when widen is 1. A record to give back with tovix_web_free, whose error says
// whether the rest is there; NULL when not even the record could be had.
tovix_web_result* tovix_web_decode(const uint8_t* data, size_t size, int widen, int png) {
    tovix_web_result* result = static_cast<tovix_web_result*>(std::calloc(1, sizeof(tovix_web_result)));
    if (result == nullptr) return nullptr;
    result->error = decodeInto(data, size, widen, png, *result);
    result->message = tovix_strerror(result->error);
    if (result->error != TOVIX_OK) {
        std::free(result->data);
        result->data = nullptr;
        result->size = 0;
    }
    return result;
}

}  // extern "C"
