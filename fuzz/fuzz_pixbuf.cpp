// Fuzz target: the gdk-pixbuf loader as a viewer drives it, through the module's own
// vtable. The first byte chooses the size of the pieces (1 to 256 bytes), the rest
// is the file: begin_load, load_increment piece by piece, stop_load. The loader
// decodes each piece as it comes and tries the open again while the header is
// short, so small pieces meet every place where the bytes can run out: inside the
// ID, the comment, the header words, a line. The callbacks check what a viewer
// relies on (called from inside the loader's calls alone; one pixbuf, prepared
// before any update; rows updated top first, each once, inside the pixbuf; a
// failure always with its GError). The atomic load reads the same file and must
// agree: the same pixels, or a failure on both sides. Pictures that claim more than
// a few megapixels are asked for at size 0, as a viewer that wants the size alone
// asks, which must end them.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

constexpr long kLargest = 1L << 22;

struct Viewer {
    bool inCall = false;          // a call of the loader is running
    GdkPixbuf* pixbuf = nullptr;  // our reference, from prepared on
    int sized = 0;
    int nextRow = 0;
    bool tooLarge = false;
};

void sized(int* width, int* height, gpointer data) {
    Viewer& viewer = *static_cast<Viewer*>(data);
    if (!viewer.inCall || ++viewer.sized != 1 || *width <= 0 || *height <= 0) std::abort();
    if (static_cast<long>(*width) * *height > kLargest) {
        viewer.tooLarge = true;
        *width = 0;
        *height = 0;
    }
}

void prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
    Viewer& viewer = *static_cast<Viewer*>(data);
    if (!viewer.inCall || viewer.pixbuf != nullptr || viewer.sized != 1 || viewer.tooLarge || pixbuf == nullptr)
        std::abort();
    viewer.pixbuf = GDK_PIXBUF(g_object_ref(pixbuf));
}

void updated(GdkPixbuf* pixbuf, int x, int y, int width, int height, gpointer data) {
    Viewer& viewer = *static_cast<Viewer*>(data);
    if (!viewer.inCall || pixbuf != viewer.pixbuf || x != 0 || width != gdk_pixbuf_get_width(pixbuf) || y != viewer.nextRow ||
        height <= 0 || y + height > gdk_pixbuf_get_height(pixbuf))
        std::abort();
    viewer.nextRow = y + height;
    // Every byte of the rows handed over is read, so that the sanitizers see them.
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned sum = 0;
    for (int row = y; row < y + height; ++row)
        for (int i = 0; i < width * 3; ++i) sum += pixels[row * stride + i];
    if (sum == 0xFFFFFFFFu) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0];
    const guchar* file = data + 1;
    const std::size_t fileSize = size - 1;
    GdkPixbufModule module{};
    fill_vtable(&module);

    Viewer viewer;
    GError* error = nullptr;
    gpointer context = module.begin_load(sized, prepared, updated, &viewer, &error);
    if (context == nullptr) std::abort();
    bool ok = true;
    for (std::size_t at = 0; at < fileSize && ok; at += piece) {
        std::size_t length = fileSize - at < piece ? fileSize - at : piece;
        viewer.inCall = true;
        ok = module.load_increment(context, file + at, static_cast<guint>(length), &error);
        viewer.inCall = false;
        if (!ok && error == nullptr) std::abort();
    }
    // After a failed increment gdk-pixbuf stops the load without asking for an error.
    GError* stopError = nullptr;
    viewer.inCall = true;
    bool stopped = module.stop_load(context, ok ? &stopError : nullptr);
    viewer.inCall = false;
    if (ok && !stopped && stopError == nullptr) std::abort();
    ok = ok && stopped;
    if (ok && (viewer.pixbuf == nullptr || viewer.nextRow != gdk_pixbuf_get_height(viewer.pixbuf))) std::abort();
    if (viewer.tooLarge && ok) std::abort();
    if (error != nullptr) g_error_free(error);
    if (stopError != nullptr) g_error_free(stopError);

    if (!viewer.tooLarge) {
        // The atomic load of the same bytes, as gdk_pixbuf_new_from_file does it.
        std::FILE* stream = ::fmemopen(const_cast<guchar*>(file), fileSize > 0 ? fileSize : 1, "rb");
        if (stream == nullptr) std::abort();
        GError* loadError = nullptr;
        GdkPixbuf* loaded = fileSize > 0 ? module.load(stream, &loadError) : nullptr;
        std::fclose(stream);
        if (fileSize > 0 && (loaded == nullptr) != (loadError != nullptr)) std::abort();
        if ((loaded != nullptr) != ok) std::abort();
        if (loaded != nullptr) {
            const int height = gdk_pixbuf_get_height(loaded);
            const int bytes = gdk_pixbuf_get_width(loaded) * 3;
            if (height != gdk_pixbuf_get_height(viewer.pixbuf) || bytes != gdk_pixbuf_get_width(viewer.pixbuf) * 3)
                std::abort();
            for (int row = 0; row < height; ++row) {
                if (std::memcmp(gdk_pixbuf_read_pixels(loaded) + row * gdk_pixbuf_get_rowstride(loaded),
                                gdk_pixbuf_read_pixels(viewer.pixbuf) + row * gdk_pixbuf_get_rowstride(viewer.pixbuf),
                                static_cast<std::size_t>(bytes)) != 0)
                    std::abort();
            }
            g_object_unref(loaded);
        }
        if (loadError != nullptr) g_error_free(loadError);
    }
    if (viewer.pixbuf != nullptr) g_object_unref(viewer.pixbuf);
    return 0;
}
