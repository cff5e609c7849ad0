// The thumbnailer's decoding, scaling and PNG.
#include "thumbnailer/thumbnail.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovix.h"

namespace {

// The divisor of `tovix -x`, which the gdk-pixbuf loader widens by too.
constexpr int kWideningDivisor = 3;

struct DecoderClose {
    void operator()(tovix_decoder* decoder) const { tovix_close(decoder); }
};
using DecoderPtr = std::unique_ptr<tovix_decoder, DecoderClose>;

// The thumbnail's rows, made from the picture's as they come: each picture pixel is
// added into the thumbnail pixel it falls in (column x * width / pictureWidth), and
// a thumbnail row is handed on once the picture rows it covers are all in.
struct Shrinker {
    uint32_t fromWidth = 0, fromHeight = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> sums;   // red, green, blue of each thumbnail pixel of the row
    std::vector<uint32_t> counts;
    std::vector<uint8_t> row;     // the row handed on
};

void startShrinker(Shrinker& s, uint32_t fromWidth, uint32_t fromHeight, int size) {
    s.fromWidth = fromWidth;
    s.fromHeight = fromHeight;
    const uint32_t longSide = std::max(fromWidth, fromHeight);
    const uint32_t most = static_cast<uint32_t>(size);
    if (longSide <= most) {
        s.width = fromWidth;
        s.height = fromHeight;
    } else {
        // The sides in proportion, rounded, and never below one pixel.
        s.width = std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{fromWidth} * most + longSide / 2) / longSide));
        s.height = std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{fromHeight} * most + longSide / 2) / longSide));
    }
    s.sums.assign(std::size_t{s.width} * 3, 0);
    s.counts.assign(s.width, 0);
    s.row.assign(std::size_t{s.width} * 3, 0);
}

// The thumbnail row a picture row falls in.
uint32_t thumbnailRowOf(const Shrinker& s, uint32_t y) {
    return static_cast<uint32_t>(uint64_t{y} * s.height / s.fromHeight);
}

void addRow(Shrinker& s, const uint8_t* rgb) {
    for (uint32_t x = 0; x < s.fromWidth; ++x) {
        const uint32_t to = static_cast<uint32_t>(uint64_t{x} * s.width / s.fromWidth);
        for (int c = 0; c < 3; ++c) s.sums[std::size_t{to} * 3 + c] += rgb[std::size_t{x} * 3 + c];
        ++s.counts[to];
    }
}

// The averages of the sums, rounded, into row; the sums start again.
const uint8_t* finishRow(Shrinker& s) {
    for (uint32_t x = 0; x < s.width; ++x) {
        const uint32_t n = std::max<uint32_t>(s.counts[x], 1);
        for (int c = 0; c < 3; ++c) {
            uint32_t& sum = s.sums[std::size_t{x} * 3 + c];
            s.row[std::size_t{x} * 3 + c] = static_cast<uint8_t>((sum + n / 2) / n);
            sum = 0;
        }
        s.counts[x] = 0;
    }
    return s.row.data();
}

// libpng's errors come back here by longjmp, its text kept.
struct PngErrors {
    std::jmp_buf jump;
    std::string text;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->text = message;
    std::longjmp(errors->jump, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The PNG of the thumbnail: RGB, 8 bits, the picture's size in the thumbnail keys.
// Everything with a destructor is made before the setjmp, so a longjmp skips none.
struct PngOut {
    std::unique_ptr<std::FILE, FileClose> file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrors errors;
    ~PngOut() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::string pathOfUri(const std::string& text) {
    const std::string scheme = "file://";
    if (text.find("://") == std::string::npos) return text;
    if (text.compare(0, scheme.size(), scheme) != 0) return "";
    std::string rest = text.substr(scheme.size());
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return "";
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        if (i + 2 >= rest.size() || hex(rest[i + 1]) < 0 || hex(rest[i + 2]) < 0) return "";
        const char byte = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
        if (byte == '\0') return "";
        path += byte;
        i += 2;
    }
    return path;
}

namespace {

ThumbnailResult failed(const std::string& reason) { return ThumbnailResult{false, reason}; }

// What the PNG's rows are made from: the decoder, its row, the shrinker, the
// picture's size as text; and why they were not made, when they were not.
struct RowJob {
    tovix_decoder* decoder = nullptr;
    tovix_info info{};
    std::vector<uint8_t> row;
    std::string width, height;
    std::string reason;
};

// The libpng calls, in a function that holds nothing to destroy, so that libpng's
// longjmp back to its setjmp skips no destructor: the header, the thumbnail keys and
// the rows as the decoder gives them. False when libpng or the decoder failed.
bool writeRows(PngOut& out, Shrinker& shrink, RowJob& job) {
    if (setjmp(out.errors.jump) != 0) return false;
    png_set_IHDR(out.png, out.info, shrink.width, shrink.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<char*>("Thumb::Image::Width");
    texts[0].text = job.width.data();
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = const_cast<char*>("Thumb::Image::Height");
    texts[1].text = job.height.data();
    png_set_text(out.png, out.info, texts, 2);
    png_write_info(out.png, out.info);
    uint32_t due = 0;  // the thumbnail row being summed
    for (uint32_t y = 0; y < job.info.height; ++y) {
        const int result = tovix_decode_row(job.decoder, job.row.data(), job.row.size());
        if (result != TOVIX_OK) {
            job.reason = tovix_strerror(result);
            return false;
        }
        const uint32_t to = thumbnailRowOf(shrink, y);
        if (to != due) {
            png_write_row(out.png, finishRow(shrink));
            due = to;
        }
        addRow(shrink, job.row.data());
    }
    png_write_row(out.png, finishRow(shrink));
    png_write_end(out.png, out.info);
    return true;
}

}  // namespace

ThumbnailResult makeThumbnail(const std::string& input, const std::string& output, int size) {
    if (size < 1) return failed("a size of less than one pixel");
    int error = TOVIX_OK;
    DecoderPtr decoder(tovix_open_file(input.c_str(), &error));
    if (!decoder) return failed(tovix_strerror(error));
    error = tovix_set_widening(decoder.get(), kWideningDivisor);
    if (error != TOVIX_OK) return failed(tovix_strerror(error));
    RowJob job;
    job.decoder = decoder.get();
    tovix_get_info(decoder.get(), &job.info);
    job.row.resize(std::size_t{job.info.width} * 3);
    job.width = std::to_string(job.info.width);
    job.height = std::to_string(job.info.height);
    Shrinker shrink;
    startShrinker(shrink, job.info.width, job.info.height, size);

    PngOut out;
    out.file.reset(std::fopen(output.c_str(), "wb"));
    if (!out.file) return failed("the thumbnail cannot be made");
    ThumbnailResult result;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out.errors, onPngError, onPngWarning);
    if (out.png != nullptr) out.info = png_create_info_struct(out.png);
    if (out.png == nullptr || out.info == nullptr) {
        result = failed("not enough memory");
    } else {
        png_init_io(out.png, out.file.get());
        if (writeRows(out, shrink, job)) result.done = true;
        else result = failed(job.reason.empty() ? out.errors.text : job.reason);
    }
    std::FILE* file = out.file.release();
    if (std::fclose(file) != 0 && result.done) result = failed("the thumbnail cannot be written");
    if (!result.done) std::remove(output.c_str());
    return result;
}
