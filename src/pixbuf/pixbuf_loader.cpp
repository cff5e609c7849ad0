// The gdk-pixbuf loader module for PIC pictures (libpixbufloader-tovix.so): every
// GTK program, image viewer and thumbnailer that reads pictures through GdkPixbuf
// opens them with it. A picture is shown as its machine showed it: widened as
// `tovix -x` widens it (tovix_set_widening with the converter's divisor 3), in
// RGB whatever its depth. Loading is atomic from a FILE (load) or incremental
// (begin_load, load_increment, stop_load). The incremental one decodes in the
// caller's thread, through a reader over the bytes handed in so far that says "not
// yet" (TOVIX_READ_WAIT) where they run out: each piece gives the viewer the rows
// it completes, and only stop_load ends the data, so a picture in pieces is never
// taken for a damaged one and loads exactly as the whole file does. Every failure
// is a GError with the library's text; the module keeps no state outside a load,
// so loads may run in several threads at once.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "tovix.h"

namespace {

// The converter's default for -x: X68000 pixels (13:9) widened by 4/3.
constexpr int kWideningDivisor = 3;

// A failure of the library as a GError: the library's text, with the code the
// GdkPixbuf callers know.
void setLibraryError(GError** error, int status) {
    GdkPixbufError code = GDK_PIXBUF_ERROR_FAILED;
    switch (status) {
        case TOVIX_ERROR_NOT_PIC:
        case TOVIX_ERROR_UNSUPPORTED: code = GDK_PIXBUF_ERROR_UNKNOWN_TYPE; break;
        case TOVIX_ERROR_HEADER:
        case TOVIX_ERROR_TRUNCATED: code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE; break;
        case TOVIX_ERROR_NO_MEMORY: code = GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY; break;
        default: break;
    }
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, tovix_strerror(status));
}

void freePixels(guchar* pixels, gpointer) { g_free(pixels); }

// An RGB pixbuf of the size, black: its memory comes zeroed from calloc, which for a
// large picture costs no more than the pages the rows fill. Nothing when the size
// is empty or overflows, or the memory cannot be had.
GdkPixbuf* newBlackPixbuf(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > G_MAXINT || height > G_MAXINT) return nullptr;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    int rowstride = gdk_pixbuf_calculate_rowstride(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (rowstride <= 0) return nullptr;
    guchar* pixels = static_cast<guchar*>(g_try_malloc0_n(height, static_cast<gsize>(rowstride)));
    if (pixels == nullptr) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, FALSE, 8, w, h, rowstride, freePixels,
                                                 nullptr);
    if (pixbuf == nullptr) g_free(pixels);
    return pixbuf;
}

// The pixbuf for a picture of the size, or nothing with the error.
GdkPixbuf* pixbufFor(uint32_t width, uint32_t height, GError** error) {
    GdkPixbuf* pixbuf = newBlackPixbuf(width, height);
    if (pixbuf == nullptr) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "not enough memory for a picture of %u x %u pixels", width, height);
    }
    return pixbuf;
}

void setNoMemoryError(GError** error) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                        "not enough memory to keep the picture's bytes");
}

// Atomic loading: the whole picture from the stream, rows straight into the pixbuf.
GdkPixbuf* loadPicture(FILE* file, GError** error) {
    int status = TOVIX_OK;
    tovix_decoder* decoder = tovix_open_stream(file, &status);
    if (decoder == nullptr) {
        setLibraryError(error, status);
        return nullptr;
    }
    tovix_set_widening(decoder, kWideningDivisor);
    tovix_info info;
    tovix_get_info(decoder, &info);
    GdkPixbuf* pixbuf = pixbufFor(info.width, info.height, error);
    if (pixbuf != nullptr) {
        status = tovix_decode_all(decoder, gdk_pixbuf_get_pixels(pixbuf),
                                  static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)),
                                  gdk_pixbuf_get_byte_length(pixbuf));
        if (status != TOVIX_DONE) {
            setLibraryError(error, status);
            g_object_unref(pixbuf);
            pixbuf = nullptr;
        }
    }
    tovix_close(decoder);
    return pixbuf;
}

// The bytes of an incremental load that the decoder is still to read: while the
// header has not opened, every byte from the start, which each try of the open
// reads again; after it, those that came since the decoder last read.
struct ByteQueue {
    guchar* bytes = nullptr;  // g_try_realloc's block
    gsize size = 0;           // bytes held
    gsize capacity = 0;
    gsize readAt = 0;         // the next byte the reader gives
};

// Appends the bytes, growing the block by doubling. False when it cannot grow.
bool append(ByteQueue& queue, const guchar* bytes, gsize size) {
    if (size == 0) return true;
    if (size > G_MAXSIZE - queue.size) return false;
    const gsize needed = queue.size + size;
    if (needed > queue.capacity) {
        gsize capacity = queue.capacity < 4096 ? 4096 : queue.capacity;
        while (capacity < needed) capacity = capacity > G_MAXSIZE / 2 ? needed : capacity * 2;
        guchar* grown = static_cast<guchar*>(g_try_realloc(queue.bytes, capacity));
        if (grown == nullptr) return false;
        queue.bytes = grown;
        queue.capacity = capacity;
    }
    std::memcpy(queue.bytes + queue.size, bytes, size);
    queue.size = needed;
    return true;
}

// Forgets the bytes the reader has given.
void dropRead(ByteQueue& queue) {
    if (queue.readAt == 0) return;
    std::memmove(queue.bytes, queue.bytes + queue.readAt, queue.size - queue.readAt);
    queue.size -= queue.readAt;
    queue.readAt = 0;
}

void releaseQueue(ByteQueue& queue) {
    g_free(queue.bytes);
    queue = ByteQueue{};
}

// Where an incremental load stands: the header still to come, rows still to come,
// or the picture whole (later bytes are no concern of it).
enum class Stage { header, rows, done };

// An incremental load: the viewer's callbacks, the bytes kept for the decoder and
// the picture so far. The callbacks are called from load_increment and stop_load,
// in the viewer's thread.
//
// A try of the open or of the next row that runs out of bytes costs the bytes since
// the start (the open) or since the start of the line (a row) again, so after one
// the next try waits until the bytes since the last row, or since the start, have
// doubled: each byte is read a bounded number of times however small the pieces.
struct Load {
    GdkPixbufModuleSizeFunc sizeFunc = nullptr;          // may change the size the viewer wants (0: none)
    GdkPixbufModulePreparedFunc preparedFunc = nullptr;  // the pixbuf exists
    GdkPixbufModuleUpdatedFunc updatedFunc = nullptr;    // rows of it have been filled
    gpointer userData = nullptr;
    Stage stage = Stage::header;
    ByteQueue queue;
    bool inputEnded = false;        // stop_load: past the queue's bytes the data ends
    uint64_t received = 0;          // bytes handed to the load
    uint64_t taken = 0;             // bytes the decoder has read (this try's, before the header)
    uint64_t takenAtRow = 0;        // `taken` when the last row came (0 before the header)
    uint64_t tryAt = 0;             // the next try once `received` is this far
    tovix_decoder* decoder = nullptr;
    GdkPixbuf* pixbuf = nullptr;    // our reference to the picture, once the header has opened
    uint32_t width = 0;             // its rows, as the decoder delivers them
    uint32_t height = 0;
    uint32_t rowsDone = 0;          // rows in the pixbuf, top first
    GError* failure = nullptr;      // the first failure, which ends the load
};

// The decoder's reader: the queue's bytes, then "not yet" until stop_load, then the
// end.
std::ptrdiff_t readQueued(void* user, void* buffer, std::size_t size) {
    Load& load = *static_cast<Load*>(user);
    ByteQueue& queue = load.queue;
    gsize count = queue.size - queue.readAt;
    if (count == 0) return load.inputEnded ? 0 : TOVIX_READ_WAIT;
    if (count > size) count = size;
    if (count > static_cast<gsize>(G_MAXSSIZE)) count = static_cast<gsize>(G_MAXSSIZE);
    std::memcpy(buffer, queue.bytes + queue.readAt, count);
    queue.readAt += count;
    load.taken += count;
    return static_cast<std::ptrdiff_t>(count);
}

// The decoder and the bytes kept for it, given back once nothing more is to be
// decoded.
void releaseDecoding(Load& load) {
    tovix_close(load.decoder);
    load.decoder = nullptr;
    releaseQueue(load.queue);
}

// Ends the load with the library's error. False, for returning.
bool failWith(Load& load, int status) {
    setLibraryError(&load.failure, status);
    releaseDecoding(load);
    return false;
}

// After a try that ran out of bytes (the reader has given every one): the next
// waits until the bytes since the last row have doubled. Once the input has ended
// the reader gives the end, never "not yet", so no try can run out of bytes then;
// one that did would be a failure, never a picture taken for whole.
bool waitForMore(Load& load) {
    if (load.inputEnded) return failWith(load, TOVIX_NEED_MORE);
    const uint64_t since = load.taken - load.takenAtRow;
    load.tryAt = load.received + (since > 0 ? since : 1);
    return true;
}

// Tries the open over every byte so far. Once the header has come: the viewer is
// told the size and given the black pixbuf. False on a failure.
bool openHeader(Load& load) {
    load.queue.readAt = 0;
    load.taken = 0;
    int status = TOVIX_OK;
    load.decoder = tovix_open_reader(readQueued, &load, nullptr, &status);
    if (load.decoder == nullptr) return status == TOVIX_NEED_MORE ? waitForMore(load) : failWith(load, status);
    dropRead(load.queue);
    load.takenAtRow = load.taken;
    load.stage = Stage::rows;
    tovix_set_widening(load.decoder, kWideningDivisor);
    tovix_info info;
    tovix_get_info(load.decoder, &info);
    load.width = info.width;
    load.height = info.height;
    // The viewer may ask for another size, which gdk-pixbuf then scales to; a size of
    // 0 says that it wanted the size alone and will close soon. The header's sizes
    // are below 0x8000 and widening at most doubles them.
    if (load.sizeFunc != nullptr) {
        int width = static_cast<int>(info.width);
        int height = static_cast<int>(info.height);
        load.sizeFunc(&width, &height, load.userData);
        if (width == 0 || height == 0) {
            g_set_error_literal(&load.failure, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                                "the picture was not wanted at any size");
            releaseDecoding(load);
            return false;
        }
    }
    load.pixbuf = pixbufFor(info.width, info.height, &load.failure);
    if (load.pixbuf == nullptr) {
        releaseDecoding(load);
        return false;
    }
    if (load.preparedFunc != nullptr) load.preparedFunc(load.pixbuf, nullptr, load.userData);
    return true;
}

// Decodes every row the bytes so far complete straight into the pixbuf, tells the
// viewer of them, and after the last row asks how the picture ended. False on a
// failure.
bool decodeRows(Load& load) {
    guchar* pixels = gdk_pixbuf_get_pixels(load.pixbuf);
    const gsize rowstride = static_cast<gsize>(gdk_pixbuf_get_rowstride(load.pixbuf));
    const std::size_t rowSize = static_cast<std::size_t>(load.width) * 3;
    const uint32_t first = load.rowsDone;
    int status = TOVIX_OK;
    while (load.rowsDone < load.height &&
           (status = tovix_decode_row(load.decoder, pixels + load.rowsDone * rowstride, rowSize)) == TOVIX_OK) {
        ++load.rowsDone;
        load.takenAtRow = load.taken;
    }
    // A call without room after the last row tells how the picture ended.
    if (status == TOVIX_OK) status = tovix_decode_row(load.decoder, nullptr, 0);
    if (load.rowsDone > first && load.updatedFunc != nullptr) {
        load.updatedFunc(load.pixbuf, 0, static_cast<int>(first), static_cast<int>(load.width),
                         static_cast<int>(load.rowsDone - first), load.userData);
    }
    if (status == TOVIX_NEED_MORE) {
        dropRead(load.queue);
        return waitForMore(load);
    }
    if (status != TOVIX_DONE) return failWith(load, status);
    load.stage = Stage::done;
    releaseDecoding(load);
    return true;
}

// Decodes as far as the bytes so far go, when enough have come since the last try
// or the input has ended. False on a failure, which `load.failure` then holds.
bool advance(Load& load) {
    if (load.failure != nullptr) return false;
    if (load.stage == Stage::done) return true;
    if (!load.inputEnded && load.received < load.tryAt) return true;
    if (load.stage == Stage::header && !openHeader(load)) return false;
    if (load.stage == Stage::rows) return decodeRows(load);
    return true;
}

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** error) {
    Load* load = new (std::nothrow) Load();
    if (load == nullptr) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory to begin loading");
        return nullptr;
    }
    load->sizeFunc = sizeFunc;
    load->preparedFunc = preparedFunc;
    load->updatedFunc = updatedFunc;
    load->userData = userData;
    return load;
}

gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error) {
    Load& load = *static_cast<Load*>(context);
    // Bytes after a complete picture are no error, and go nowhere.
    if (load.failure == nullptr && load.stage != Stage::done) {
        if (!append(load.queue, bytes, size)) {
            setNoMemoryError(&load.failure);
            releaseDecoding(load);
        } else {
            load.received += size;
            advance(load);
        }
    }
    if (load.failure == nullptr) return TRUE;
    if (error != nullptr) *error = g_error_copy(load.failure);
    return FALSE;
}

gboolean stopLoad(gpointer context, GError** error) {
    Load* load = static_cast<Load*>(context);
    // The end of the data: the rest of the picture, or the error it ends with.
    load->inputEnded = true;
    advance(*load);
    const bool ok = load->failure == nullptr;
    if (!ok && error != nullptr) *error = g_error_copy(load->failure);
    releaseDecoding(*load);
    if (load->pixbuf != nullptr) g_object_unref(load->pixbuf);
    if (load->failure != nullptr) g_error_free(load->failure);
    delete load;
    return ok ? TRUE : FALSE;
}

GdkPixbufModulePattern kSignature[] = {
    {const_cast<char*>("PIC"), const_cast<char*>("   "), 100},
    {nullptr, nullptr, 0},
};
const gchar* kMimeTypes[] = {"image/x-x68k-pic", nullptr};
const gchar* kExtensions[] = {"pic", nullptr};

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

void fill_vtable(GdkPixbufModule* module) {
    module->load = loadPicture;
    module->begin_load = beginLoad;
    module->stop_load = stopLoad;
    module->load_increment = loadIncrement;
}

void fill_info(GdkPixbufFormat* info) {
    info->name = const_cast<gchar*>("x68k-pic");
    info->domain = const_cast<gchar*>("tovix");
    info->signature = kSignature;
    info->description = const_cast<gchar*>("X68000 PIC picture");
    info->mime_types = const_cast<gchar**>(kMimeTypes);
    info->extensions = const_cast<gchar**>(kExtensions);
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("MIT");  // as LICENSE says
}

}  // extern "C"
