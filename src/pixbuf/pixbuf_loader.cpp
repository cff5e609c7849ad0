// The gdk-pixbuf loader module for PIC pictures (libpixbufloader-tovix.so): every
// GTK program, image viewer and thumbnailer that reads pictures through GdkPixbuf
// opens them with it. A picture is shown as its machine showed it: widened as
// `tovix -x` widens it (tovix_set_widening with the converter's divisor 3), in
// RGB whatever its depth. Loading is atomic from a FILE (load) or incremental
// (begin_load, load_increment, stop_load), the incremental one through a
// PipedDecoder, so that rows reach the viewer as they are decoded and a partial
// picture is never taken for a damaged one. Every failure is a GError with the
// library's text; the module keeps no state outside a load, so loads may run in
// several threads at once.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstring>
#include <new>

#include "pixbuf/piped_decoder.h"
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
// overflows or the memory cannot be had.
GdkPixbuf* newBlackPixbuf(uint32_t width, uint32_t height) {
    if (width > G_MAXINT || height > G_MAXINT) return nullptr;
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

// A picture that the library reads to its end without a pixel has none to show.
void setNoPixelsError(GError** error) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the picture has no pixels");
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
    GdkPixbuf* pixbuf = nullptr;
    if (info.width == 0 || info.height == 0) {
        // Rows without room, to the end: the library tells what is wrong, if anything.
        while ((status = tovix_decode_row(decoder, nullptr, 0)) == TOVIX_OK) {
        }
        if (status == TOVIX_DONE) setNoPixelsError(error);
        else setLibraryError(error, status);
    } else if ((pixbuf = pixbufFor(info.width, info.height, error)) != nullptr) {
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        const gsize rowstride = static_cast<gsize>(gdk_pixbuf_get_rowstride(pixbuf));
        const std::size_t rowSize = static_cast<std::size_t>(info.width) * 3;
        for (uint32_t y = 0; y < info.height && status == TOVIX_OK; ++y)
            status = tovix_decode_row(decoder, pixels + y * rowstride, rowSize);
        // A call without room after the last row tells how the picture ended.
        if (status == TOVIX_OK) status = tovix_decode_row(decoder, nullptr, 0);
        if (status != TOVIX_DONE) {
            setLibraryError(error, status);
            g_object_unref(pixbuf);
            pixbuf = nullptr;
        }
    }
    tovix_close(decoder);
    return pixbuf;
}

// An incremental load: the viewer's callbacks, the decoding thread and what has
// been handed over. The callbacks are called from the viewer's thread alone, in
// load_increment and stop_load.
struct Load {
    GdkPixbufModuleSizeFunc sizeFunc = nullptr;          // may change the size the viewer wants (0: none)
    GdkPixbufModulePreparedFunc preparedFunc = nullptr;  // the pixbuf exists
    GdkPixbufModuleUpdatedFunc updatedFunc = nullptr;    // rows of it have been filled
    gpointer userData = nullptr;
    PipedDecoder decoder;
    PipedDecoder::Progress progress;         // the last hand-over from the thread
    bool prepared = false;                   // the header has been dealt with
    GdkPixbuf* pixbuf = nullptr;             // our reference to the picture, once prepared
    GError* failure = nullptr;               // the first failure, kept for stop_load
};

// After a failure: the thread decodes no more rows, and the caller gets the
// failure. FALSE, for returning.
gboolean fail(Load& load, GError** error) {
    load.decoder.stopDecoding();
    if (error != nullptr && load.failure != nullptr) *error = g_error_copy(load.failure);
    return FALSE;
}

// Hands over what the thread has told: the pixbuf once the header has come, and
// the rows decoded since. With `wait`, waits for something new first. False on a
// failure, which `load.failure` then holds.
bool handOver(Load& load, bool wait) {
    if (load.failure != nullptr) return false;
    PipedDecoder::Progress& progress = load.progress;
    load.decoder.take(progress, wait);
    if (progress.header && !load.prepared) {
        load.prepared = true;
        // The viewer may ask for another size, which gdk-pixbuf then scales to; a
        // size of 0 says that it wanted the size alone and will close soon.
        if (progress.width > 0 && progress.height > 0 && load.sizeFunc != nullptr) {
            int width = static_cast<int>(progress.width < G_MAXINT ? progress.width : G_MAXINT);
            int height = static_cast<int>(progress.height < G_MAXINT ? progress.height : G_MAXINT);
            load.sizeFunc(&width, &height, load.userData);
            if (width == 0 || height == 0) {
                g_set_error_literal(&load.failure, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                                    "the picture was not wanted at any size");
                return false;
            }
        }
        // Without pixels there is no pixbuf; the end says what is wrong.
        if (progress.width > 0 && progress.height > 0) {
            load.pixbuf = pixbufFor(progress.width, progress.height, &load.failure);
            if (load.pixbuf == nullptr) return false;
            if (load.preparedFunc != nullptr) load.preparedFunc(load.pixbuf, nullptr, load.userData);
        }
    }
    // Rows go only where the pixbuf has them, whatever the thread says.
    const uint32_t height = load.pixbuf != nullptr ? static_cast<uint32_t>(gdk_pixbuf_get_height(load.pixbuf)) : 0;
    if (progress.firstRow >= height) progress.rows = 0;
    if (progress.rows > height - progress.firstRow) progress.rows = height - progress.firstRow;
    if (progress.rows > 0) {
        guchar* pixels = gdk_pixbuf_get_pixels(load.pixbuf);
        const gsize rowstride = static_cast<gsize>(gdk_pixbuf_get_rowstride(load.pixbuf));
        const std::size_t rowSize = static_cast<std::size_t>(progress.width) * 3;
        for (uint32_t row = 0; row < progress.rows; ++row)
            std::memcpy(pixels + (progress.firstRow + row) * rowstride, progress.rgb.data() + row * rowSize, rowSize);
        if (load.updatedFunc != nullptr) {
            load.updatedFunc(load.pixbuf, 0, static_cast<int>(progress.firstRow), static_cast<int>(progress.width),
                             static_cast<int>(progress.rows), load.userData);
        }
    }
    if (progress.ended && progress.status != TOVIX_DONE) {
        setLibraryError(&load.failure, progress.status);
        return false;
    }
    // A picture read to its end without a pixbuf had a header without pixels.
    if (progress.ended && load.pixbuf == nullptr) {
        setNoPixelsError(&load.failure);
        return false;
    }
    return true;
}

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** error) {
    Load* load = new (std::nothrow) Load();
    if (load != nullptr) {
        load->sizeFunc = sizeFunc;
        load->preparedFunc = preparedFunc;
        load->updatedFunc = updatedFunc;
        load->userData = userData;
    }
    if (load == nullptr || !load->decoder.start(kWideningDivisor)) {
        delete load;
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "cannot start the decoding thread");
        return nullptr;
    }
    return load;
}

gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error) {
    Load& load = *static_cast<Load*>(context);
    if (load.failure != nullptr) return fail(load, error);
    // A feed that fails means the decoder has ended: the hand-over tells how, and
    // bytes after a complete picture are no error.
    load.decoder.feed(bytes, size);
    if (!handOver(load, false)) return fail(load, error);
    return TRUE;
}

gboolean stopLoad(gpointer context, GError** error) {
    Load* load = static_cast<Load*>(context);
    load->decoder.endInput();
    // Every row still coming is handed over as it comes, until the thread ends.
    bool ok = true;
    while (ok && !load->progress.ended) ok = handOver(*load, true);
    gboolean result = ok ? TRUE : fail(*load, error);
    load->decoder.finish();
    if (load->pixbuf != nullptr) g_object_unref(load->pixbuf);
    if (load->failure != nullptr) g_error_free(load->failure);
    delete load;
    return result;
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
