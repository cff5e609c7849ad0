// Fuzz target: the Qt 6 image handler as QImageReader drives it. The first byte
// chooses the device: bit 0 clear, a buffer; set, a pipe whose bytes come in pieces
// of 1 + (byte >> 1) * 16 bytes, each when the reader waits for it. The rest is the
// file. The handler is asked whether it can read, for the size, and to read; a read
// must agree with the library's decode of the whole file in memory under the same
// limit: the same pixels in RGB888 at the size the header told, or a failure
// wherever the library fails.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qt/pic_handler.h"
#include "tovix.h"

namespace {

constexpr int kLimitMegabytes = 64;

// A pipe: nothing more until the reader waits, then the next piece.
class PipeDevice : public QIODevice {
public:
    PipeDevice(const uint8_t* data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return static_cast<qint64>(come_ - at_) + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override {
        if (come_ >= size_) return false;
        come_ = std::min(size_, come_ + piece_);
        return true;
    }

protected:
    qint64 readData(char* out, qint64 maxSize) override {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(maxSize), come_ - at_);
        if (n > 0) std::memcpy(out, data_ + at_, n);
        at_ += n;
        return n == 0 && come_ >= size_ ? -1 : static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const uint8_t* data_;
    std::size_t size_, piece_, come_ = 0, at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QImageReader::setAllocationLimit(kLimitMegabytes);
    QLoggingCategory::setFilterRules(QStringLiteral("tovix.x68kpic.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;

    // The library's reading of the same bytes, with the plugin's limit and widening.
    const uint64_t limit = uint64_t{kLimitMegabytes} << 20;
    tovix_options options{};
    options.struct_size = sizeof options;
    options.max_pixels = limit / 4;
    options.max_memory = limit;
    int status = TOVIX_OK;
    tovix_decoder* decoder = tovix_open_memory_with(file, fileSize, &options, &status);
    std::vector<uint8_t> expected;
    uint32_t width = 0, height = 0;
    if (decoder != nullptr && (status = tovix_set_widening(decoder, 3)) == TOVIX_OK) {
        tovix_info info;
        tovix_get_info(decoder, &info);
        width = info.width;
        height = info.height;
        // Qt counts 4 bytes a pixel against its allocation limit.
        const uint64_t stride = (uint64_t{width} * 3 + 3) / 4 * 4;
        if (uint64_t{width} * height * 4 > limit) {
            status = TOVIX_ERROR_LIMIT;
        } else {
            expected.resize(static_cast<std::size_t>(stride * height));
            status = tovix_decode_all(decoder, expected.data(), static_cast<std::size_t>(stride), expected.size());
        }
    }
    tovix_close(decoder);

    QByteArray bytes(reinterpret_cast<const char*>(file), static_cast<qsizetype>(fileSize));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PipeDevice pipe(file, fileSize, 1 + static_cast<std::size_t>(data[0] >> 1) * 16);
    QIODevice* device = (data[0] & 1) ? static_cast<QIODevice*>(&pipe) : &buffer;
    PicHandler handler;
    handler.setDevice(device);
    const bool readable = handler.canRead();
    const QVariant told = handler.option(QImageIOHandler::Size);
    QImage image;
    const bool read = handler.read(&image);

    if (read != (status == TOVIX_DONE)) std::abort();
    if (!read) return 0;
    if (device == &buffer && (!readable || told.toSize() != image.size())) std::abort();
    if (image.format() != QImage::Format_RGB888 || image.width() != static_cast<int>(width) ||
        image.height() != static_cast<int>(height))
        std::abort();
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    for (uint32_t y = 0; y < height; ++y) {
        if (std::memcmp(image.constScanLine(static_cast<int>(y)), expected.data() + y * stride, width * 3) != 0)
            std::abort();
    }
    return 0;
}
