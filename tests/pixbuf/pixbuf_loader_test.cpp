// The gdk-pixbuf loader through GdkPixbuf's own API, as viewers use it, with the
// loader cache and the MIME database made in the build tree: pictures load with the
// pixels of `tovix .q0 -x`, from a file and in pieces of every size; rows reach the
// viewer while the picture loads; every damaged or hostile file gives a GError with
// the library's text, and never a crash or a hang; the thumbnailer entry writes a
// PNG thumbnail.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/corpus.h"
#include "support/every_picture.h"
#include "support/other_programs.h"
#include "support/pattern_picture.h"
#include "support/pic_encoder.h"
#include "support/pic_header.h"
#include "support/run_program.h"
#include "support/sample_picture.h"
#include "support/temp_dir.h"
#include "tovix.h"

namespace {

// GdkPixbuf reads its loader cache and GLib the MIME database at their first use:
// both are pointed at the build tree before any test runs.
class PixbufEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("GDK_PIXBUF_MODULE_FILE", TOVIX_PIXBUF_CACHE, 1);
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        std::string data = std::string(TOVIX_PIXBUF_DATA_DIR) + ":" + (dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
        ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PixbufEnvironment);

constexpr const char* kMimeType = "image/x-x68k-pic";

// A loaded picture as tightly packed RGB, or the error that ended the load.
struct Loaded {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::string rgb;
    std::string error;
};

std::string packedRgb(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::string rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.append(reinterpret_cast<const char*>(pixels + y * stride + x * channels), 3);
    return rgb;
}

Loaded loadedOf(GdkPixbuf* pixbuf, GError* error) {
    Loaded loaded;
    if (pixbuf != nullptr && error == nullptr) {
        loaded.ok = true;
        loaded.width = gdk_pixbuf_get_width(pixbuf);
        loaded.height = gdk_pixbuf_get_height(pixbuf);
        loaded.rgb = packedRgb(pixbuf);
        EXPECT_FALSE(gdk_pixbuf_get_has_alpha(pixbuf));
    }
    if (error != nullptr) {
        loaded.error = error->message;
        g_error_free(error);
    }
    return loaded;
}

// gdk_pixbuf_new_from_file: the loader's atomic load.
Loaded loadFile(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    Loaded loaded = loadedOf(pixbuf, error);
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    return loaded;
}

// A GdkPixbufLoader fed the bytes in pieces of the sizes that nextPiece gives, as a
// viewer feeds what arrives; with a MIME type, or found by the bytes themselves.
template <class NextPiece>
Loaded feedLoader(const std::string& bytes, NextPiece nextPiece, const char* mimeType) {
    GError* error = nullptr;
    GdkPixbufLoader* loader =
        mimeType != nullptr ? gdk_pixbuf_loader_new_with_mime_type(mimeType, &error) : gdk_pixbuf_loader_new();
    if (loader == nullptr) return loadedOf(nullptr, error);
    bool written = true;
    for (std::size_t at = 0; at < bytes.size() && written;) {
        std::size_t piece = std::min<std::size_t>(nextPiece(), bytes.size() - at);
        written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), piece, &error);
        at += piece;
    }
    // A failed write has closed the loader already.
    if (written) gdk_pixbuf_loader_close(loader, &error);
    Loaded loaded = loadedOf(gdk_pixbuf_loader_get_pixbuf(loader), error);
    g_object_unref(loader);
    return loaded;
}

// Pieces of 1 to maxPiece bytes, at random.
Loaded loadInPieces(const std::string& bytes, std::size_t maxPiece, unsigned seed, const char* mimeType = kMimeType) {
    std::mt19937 random(seed);
    return feedLoader(bytes, [&] { return 1 + random() % maxPiece; }, mimeType);
}

// Pieces of one size (the last one shorter).
Loaded loadInEqualPieces(const std::string& bytes, std::size_t piece) {
    return feedLoader(bytes, [piece] { return piece; }, kMimeType);
}

// Every way of loading gives the Q0 bytes of `tovix -x`, or fails as the program does.
void expectLoadsAsTovixX(const std::string& path, const std::string& bytes) {
    Converted expected = convertWidened(bytes);
    const Loaded loads[] = {loadFile(path), loadInPieces(bytes, bytes.size(), 1), loadInPieces(bytes, 61, 2),
                            loadInPieces(bytes, 4096, 3), loadInPieces(bytes, bytes.size(), 4, nullptr)};
    const char* names[] = {"from the file", "in one piece", "in pieces up to 61 bytes", "in pieces up to 4 KB",
                           "found by its bytes"};
    for (std::size_t i = 0; i < std::size(loads); ++i) {
        SCOPED_TRACE(names[i]);
        const Loaded& loaded = loads[i];
        if (expected.status != 0) {
            EXPECT_FALSE(loaded.ok) << "the program fails on it";
            EXPECT_FALSE(loaded.error.empty());
            continue;
        }
        ASSERT_TRUE(loaded.ok) << loaded.error;
        EXPECT_EQ(static_cast<std::size_t>(loaded.width) * loaded.height * 3, expected.q0.size());
        EXPECT_TRUE(loaded.rgb == expected.q0) << "the pixels differ from tovix .q0 -x";
    }
}

TEST(PixbufLoader, IsRegisteredWithItsTypeExtensionAndSignature) {
    GdkPixbufFormat* ours = nullptr;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* item = formats; item != nullptr; item = item->next) {
        auto* format = static_cast<GdkPixbufFormat*>(item->data);
        gchar* name = gdk_pixbuf_format_get_name(format);
        if (std::string(name) == "x68k-pic") ours = format;
        g_free(name);
    }
    g_slist_free(formats);
    ASSERT_NE(ours, nullptr) << "the loader is not in " TOVIX_PIXBUF_CACHE;
    gchar** types = gdk_pixbuf_format_get_mime_types(ours);
    gchar** extensions = gdk_pixbuf_format_get_extensions(ours);
    ASSERT_NE(types[0], nullptr);
    EXPECT_STREQ(types[0], kMimeType);
    ASSERT_NE(extensions[0], nullptr);
    EXPECT_STREQ(extensions[0], "pic");
    g_strfreev(types);
    g_strfreev(extensions);
    EXPECT_FALSE(gdk_pixbuf_format_is_writable(ours));

    // The MIME database of the build tree knows the type by its name and its bytes.
    gboolean uncertain = TRUE;
    gchar* byName = g_content_type_guess("X.PIC", nullptr, 0, nullptr);
    gchar* byBytes = g_content_type_guess(nullptr, reinterpret_cast<const guchar*>("PIC\x1a\0"), 5, &uncertain);
    EXPECT_STREQ(byName, kMimeType);
    EXPECT_STREQ(byBytes, kMimeType);
    EXPECT_FALSE(uncertain);
    g_free(byName);
    g_free(byBytes);

    // The size alone, as file dialogs ask for it: the widened size of the sample.
    int width = 0, height = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(TOVIX_SOURCE_DIR "/samples/sample.pic", &width, &height);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(width, 342);
    EXPECT_EQ(height, 192);
}

// Every picture of the golden list, every fixture and the corpus's: each loads as
// `tovix -x` converts it, or fails where the program fails.
TEST(PixbufLoader, EveryPictureLoadsAsTovixXConvertsIt) {
    TempDir dir;
    EXPECT_GT(forEveryPicture(dir, TOVIX_GOLDEN_PICTURES_TOOL, expectLoadsAsTovixX), 80);
}

// Hostile and damaged files: the loader gives a GError with the library's text, from
// the file and in pieces alike, and nothing else happens.
TEST(PixbufLoader, DamagedAndHostileFilesGiveTheLibrarysError) {
    const PicEncoding encoding = encodePic(samplePicture());
    const std::string sample = bytesOf(encoding);
    PicPicture generic = pictureOfKind(PicKind{"generic", 0x000F, 8, 9}, 4, 4);
    struct Case {
        const char* what;
        std::string file;
        int error;
    };
    const Case cases[] = {
        {"empty", "", TOVIX_ERROR_NOT_PIC},
        {"not a PIC", "GIF89a and more", TOVIX_ERROR_NOT_PIC},
        {"ends inside the header", std::string("PIC\x1a\x00\x00\x00\x00\x0f\x04\x00", 11), TOVIX_ERROR_HEADER},
        {"comment without its end", "PIC" + std::string(300, 'c'), TOVIX_ERROR_HEADER},
        {"palette fields of 9 bits", bytesOf(encodePic(generic)), TOVIX_ERROR_UNSUPPORTED},
        {"depth 32", picHeader("", 0, 32, 4, 4) + std::string(8, '\0'), TOVIX_ERROR_UNSUPPORTED},
        {"16384 pixels a line", picHeader("", 0, 15, 16384, 1) + std::string(8, '\0'), TOVIX_ERROR_NO_MEMORY},
        {"65535 x 65535", picHeader("", 0, 15, 65535, 65535) + std::string(8, '\0'), TOVIX_ERROR_HEADER},
        {"width 0", picHeader("", 0, 15, 0, 4) + std::string(8, '\0'), TOVIX_ERROR_HEADER},
        {"16383 x 16383 without data", picHeader("", 0, 24, 16383, 16383), TOVIX_ERROR_TRUNCATED},
        {"data cut in the middle", sample.substr(0, sample.size() / 2), TOVIX_ERROR_TRUNCATED},
        {"header alone", sample.substr(0, encoding.dataBit / 8), TOVIX_ERROR_TRUNCATED},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(libraryResult(c.file), c.error) << "the case is not what it says";
        dir.write("bad.pic", c.file);
        Loaded inPieces = loadInPieces(c.file, 7, 1);
        Loaded fromFile = loadFile(dir.file("bad.pic"));
        EXPECT_FALSE(inPieces.ok);
        EXPECT_EQ(inPieces.error, tovix_strerror(c.error));
        EXPECT_FALSE(fromFile.ok);
        // Without "PIC" only the name says that it is one, and GdkPixbuf itself tells
        // an empty file and sends a GIF to the GIF loader; the rest reach ours.
        if (c.error != TOVIX_ERROR_NOT_PIC) {
            EXPECT_EQ(fromFile.error.ends_with(tovix_strerror(c.error)), true) << fromFile.error;
        }
    }
}

// A picture cut at any point gives exactly what the library gives for the same
// bytes: a complete picture where the library completes it (the first read past the
// end gives zeros), the library's error otherwise. A partial picture is never read
// as an error that the whole one would not give: the cuts are the end of the input.
TEST(PixbufLoader, EveryCutGivesWhatTheLibraryGives) {
    const std::string sample = bytesOf(encodePic(samplePicture()));
    for (std::size_t cut = 0; cut <= sample.size(); cut += cut < 64 ? 1 : 37) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string bytes = sample.substr(0, cut);
        int expected = libraryResult(bytes);
        Loaded loaded = loadInPieces(bytes, 13, static_cast<unsigned>(cut));
        EXPECT_EQ(loaded.ok, expected == TOVIX_DONE) << loaded.error;
        if (expected != TOVIX_DONE) {
            EXPECT_EQ(loaded.error, tovix_strerror(expected));
        }
    }
    EXPECT_TRUE(loadInPieces(sample + "bytes after the picture", 9, 1).ok);
}

// What a viewer sees while a large picture loads: the pixbuf once the header is
// there, then rows top first as they are decoded, each row once, most of them
// before the last bytes come.
struct Watch {
    int prepared = 0;             // prepared signals
    int rowsUpdated = 0;          // rows of the area-updated signals
    int nextRow = 0;              // the row the next update should start at
    bool inOrder = true;
    int rowsBeforeClose = -1;     // rows updated when the last piece went in
};

TEST(PixbufLoader, RowsReachTheViewerWhileThePictureLoads) {
    PicPicture picture = pictureOfKind(PicKind{"X68000 24 bits", 0x0000, 24, 8}, 1024, 1024);
    std::mt19937 random(7);
    for (int i = 0; i < 1024 * 1024; ++i)
        picture.pixels.push_back(colourCode(picture, random() % 256, random() % 256, random() % 256));
    const std::string bytes = bytesOf(encodePic(picture));

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(kMimeType, nullptr);
    ASSERT_NE(loader, nullptr);
    Watch watch;
    g_signal_connect(loader, "area-prepared", G_CALLBACK(+[](GdkPixbufLoader*, gpointer data) {
                         ++static_cast<Watch*>(data)->prepared;
                     }),
                     &watch);
    g_signal_connect(loader, "area-updated",
                     G_CALLBACK(+[](GdkPixbufLoader*, int x, int y, int width, int height, gpointer data) {
                         Watch& w = *static_cast<Watch*>(data);
                         if (w.prepared != 1 || x != 0 || width != 1366 || y != w.nextRow) w.inOrder = false;
                         w.nextRow = y + height;
                         w.rowsUpdated += height;
                     }),
                     &watch);
    const std::size_t piece = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::size_t size = std::min(piece, bytes.size() - at);
        ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), size, nullptr));
    }
    watch.rowsBeforeClose = watch.rowsUpdated;
    GError* error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, &error)) << error->message;
    EXPECT_EQ(watch.prepared, 1);
    EXPECT_TRUE(watch.inOrder);
    EXPECT_EQ(watch.rowsUpdated, 1024);
    // Each piece hands over the rows it completes: before the close only the last
    // row waits, for the end of the data to tell that its bytes are all there.
    EXPECT_GE(watch.rowsBeforeClose, 1024 - 2);

    TempDir dir;
    dir.write("P.PIC", bytes);
    Converted expected = convertWidened(bytes);
    EXPECT_TRUE(packedRgb(gdk_pixbuf_loader_get_pixbuf(loader)) == expected.q0);
    g_object_unref(loader);
}

// Pieces of one size, down to single bytes, load as the whole file does: pictures
// of one row a line and of two, and one cut short whose last rows are made up from
// the zeros past its end, as the whole file's are.
TEST(PixbufLoader, PiecesOfOneSizeLoadAsTheWholeFile) {
    std::mt19937 random(5);
    PicPicture noise = pictureOfKind(PicKind{"X68000 24 bits", 0x0000, 24, 8}, 96, 40);
    for (int i = 0; i < 96 * 40; ++i)
        noise.pixels.push_back(colourCode(noise, random() % 256, random() % 256, random() % 256));
    PicDamage lastByte;
    lastByte.dropLast = 1;
    struct Case {
        const char* what;
        std::string bytes;
        bool madeUp;  // the library makes up its last rows
    };
    const Case cases[] = {
        {"the sample", bytesOf(encodePic(samplePicture())), false},
        {"24-bit noise", bytesOf(encodePic(noise)), false},
        {"two pixels a code", bytesOf(encodePic(patternPicture(pickind::m1_pairs, 33, 6))), false},
        {"without its last byte", bytesOf(encodePic(patternPicture(pickind::x68k15, 24, 10), lastByte)), true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int finish = TOVIX_OK;
        ASSERT_EQ(libraryResult(c.bytes, &finish), TOVIX_DONE) << "the case is not what it says";
        EXPECT_EQ(finish, c.madeUp ? TOVIX_ERROR_TRUNCATED : TOVIX_OK) << "the case is not what it says";
        dir.write("whole.pic", c.bytes);
        const Loaded whole = loadFile(dir.file("whole.pic"));
        ASSERT_TRUE(whole.ok) << whole.error;
        for (std::size_t piece : {1, 7, 4096}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            const Loaded loaded = loadInEqualPieces(c.bytes, piece);
            ASSERT_TRUE(loaded.ok) << loaded.error;
            EXPECT_EQ(loaded.width, whole.width);
            EXPECT_EQ(loaded.height, whole.height);
            EXPECT_TRUE(loaded.rgb == whole.rgb) << "the pixels differ from the whole file's";
        }
    }
}

// The header one byte at a time, behind a long comment: the viewer gets its pixbuf
// once, not before the header's last byte and not much after it, however often the
// header has been tried and found short; the picture is then the whole file's.
TEST(PixbufLoader, TheHeaderMayComeOneByteAtATime) {
    PicPicture picture = samplePicture();
    picture.comment = std::string(3000, 'c');
    const PicEncoding encoding = encodePic(picture);
    const std::string bytes = bytesOf(encoding);
    const std::size_t headerSize = encoding.dataBit / 8;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(kMimeType, nullptr);
    ASSERT_NE(loader, nullptr);
    struct Seen {
        std::size_t fed = 0;         // bytes written so far
        int prepared = 0;            // prepared signals
        std::size_t preparedAt = 0;  // bytes written when the pixbuf came
    } seen;
    g_signal_connect(loader, "area-prepared", G_CALLBACK(+[](GdkPixbufLoader*, gpointer data) {
                         Seen& s = *static_cast<Seen*>(data);
                         ++s.prepared;
                         s.preparedAt = s.fed;
                     }),
                     &seen);
    while (seen.fed < bytes.size()) {
        ++seen.fed;
        ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(&bytes[seen.fed - 1]), 1, nullptr));
    }
    GError* error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, &error)) << error->message;
    EXPECT_EQ(seen.prepared, 1);
    EXPECT_GE(seen.preparedAt, headerSize);
    EXPECT_LE(seen.preparedAt, 2 * headerSize + 64) << "of " << bytes.size() << " bytes";
    EXPECT_TRUE(packedRgb(gdk_pixbuf_loader_get_pixbuf(loader)) == convertWidened(bytes).q0);
    g_object_unref(loader);
}

// A viewer that gives up in mid-picture closes the loader: the decoder sees the end
// of the data and the close gives the library's error at once, with the rows so far
// in the pixbuf and the rest black.
TEST(PixbufLoader, ClosingInMidPictureEndsAtOnce) {
    PicPicture picture = samplePicture();
    const std::string bytes = bytesOf(encodePic(picture));
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(kMimeType, nullptr);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size() / 2, nullptr));
    GError* error = nullptr;
    EXPECT_FALSE(gdk_pixbuf_loader_close(loader, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message, tovix_strerror(TOVIX_ERROR_TRUNCATED));
    g_error_free(error);
    GdkPixbuf* partial = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(partial, nullptr);
    const guchar* last = gdk_pixbuf_read_pixels(partial) + (gdk_pixbuf_get_height(partial) - 1) * gdk_pixbuf_get_rowstride(partial);
    EXPECT_TRUE(std::all_of(last, last + gdk_pixbuf_get_width(partial) * 3, [](guchar b) { return b == 0; }));
    g_object_unref(loader);
}

// Viewers that want another size get it scaled by gdk-pixbuf; a size of 0 (the
// size alone was wanted) ends the load without a picture.
TEST(PixbufLoader, TheViewerMayAskForASize) {
    GError* error = nullptr;
    GdkPixbuf* scaled = gdk_pixbuf_new_from_file_at_size(TOVIX_SOURCE_DIR "/samples/sample.pic", 171, 96, &error);
    ASSERT_NE(scaled, nullptr) << error->message;
    EXPECT_EQ(gdk_pixbuf_get_width(scaled), 171);
    EXPECT_EQ(gdk_pixbuf_get_height(scaled), 96);
    g_object_unref(scaled);
    error = nullptr;

    const std::string bytes = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(kMimeType, nullptr);
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    // The header may be read while the bytes go in or only at the close.
    bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) &&
                  gdk_pixbuf_loader_close(loader, &error);
    EXPECT_FALSE(loaded);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message, "the picture was not wanted at any size");
    g_error_free(error);
    EXPECT_EQ(gdk_pixbuf_loader_get_pixbuf(loader), nullptr);
    g_object_unref(loader);
}

// The module keeps nothing outside a load: two threads load at once.
TEST(PixbufLoader, TwoThreadsLoadAtOnce) {
    const std::string sample = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    const std::string expected = convertWidened(sample).q0;
    Loaded results[2];
    auto work = [&sample](Loaded& result, unsigned seed) {
        for (int round = 0; round < 20; ++round) result = loadInPieces(sample, 97, seed + round);
    };
    std::thread one(work, std::ref(results[0]), 1);
    std::thread two(work, std::ref(results[1]), 100);
    one.join();
    two.join();
    for (const Loaded& result : results) EXPECT_TRUE(result.ok && result.rgb == expected) << result.error;
}

// GdkPixbuf's own thumbnailer, as desktops without our thumbnailer run it (the
// size, the picture's URI and the output path), makes a PNG of that size with the
// picture's colours through the loader.
TEST(PixbufLoader, GdkPixbufsThumbnailerWritesAPng) {
    const std::string exec = "gdk-pixbuf-thumbnailer -s %s %u %o";
    if (!onPath("gdk-pixbuf-thumbnailer"))
        GTEST_SKIP() << "gdk-pixbuf-thumbnailer is not installed (libgdk-pixbuf2.0-bin)";

    TempDir dir;
    dir.write("SAMPLE.PIC", readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic"));
    gchar* uri = g_filename_to_uri(dir.file("SAMPLE.PIC").c_str(), nullptr, nullptr);
    const std::string out = dir.file("thumb.png");
    // A sanitized loader runs in the thumbnailer with the sanitizer runtimes first.
    std::string command = std::string(TOVIX_SANITIZER_PRELOAD).empty()
                              ? std::string()
                              : "LD_PRELOAD=" + shellQuoted(TOVIX_SANITIZER_PRELOAD) + " ASAN_OPTIONS=detect_leaks=0 ";
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '%' && i + 1 < exec.size()) {
            char field = exec[++i];
            if (field == 's') command += "128";
            else if (field == 'u') command += shellQuoted(uri);
            else if (field == 'o') command += shellQuoted(out);
            else command += field;
        } else {
            command += exec[i];
        }
    }
    g_free(uri);
    const CommandResult thumbnailer = runCommand(command);
    ASSERT_EQ(thumbnailer.status, 0) << command << "\n" << thumbnailer.out;
    const std::string png = readFileBytes(out);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    GdkPixbuf* thumbnail = gdk_pixbuf_new_from_file(out.c_str(), nullptr);
    GdkPixbuf* full = gdk_pixbuf_new_from_file(TOVIX_SOURCE_DIR "/samples/sample.pic", nullptr);
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(thumbnail), 128);
    EXPECT_EQ(gdk_pixbuf_get_height(thumbnail), 72);
    // Against the picture scaled here: the same colours, up to the filter's rounding.
    GdkPixbuf* reference = gdk_pixbuf_scale_simple(full, 128, 72, GDK_INTERP_BILINEAR);
    const std::string a = packedRgb(thumbnail), b = packedRgb(reference);
    ASSERT_EQ(a.size(), b.size());
    long difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference += std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i]));
    EXPECT_LT(difference / static_cast<long>(a.size()), 8) << "mean difference per byte";
    g_object_unref(reference);
    g_object_unref(full);
    g_object_unref(thumbnail);
}

}  // namespace
