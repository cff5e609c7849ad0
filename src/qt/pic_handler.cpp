// Reading a PIC picture from a QIODevice into a QImage through the C API.
#include "qt/pic_handler.h"

#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tovix.h"

namespace {

Q_LOGGING_CATEGORY(x68kPicLog, "tovix.x68kpic", QtWarningMsg)

// The converter's default for -x: X68000 pixels (13:9) widened by 4/3.
constexpr int kWideningDivisor = 3;

// The most of a device that is peeked at for its header. A header is some twenty
// bytes and a palette after the comment; a comment longer than this is not read to
// its end, and what came before it stands.
constexpr qint64 kHeaderWindow = qint64{1} << 20;

// How long one read waits for more bytes of a pipe or a socket before it takes the
// data to have ended: a writer that stalls this long ends the picture.
constexpr int kWaitMilliseconds = 30000;

// Qt 5 sets no limit on what a picture may allocate, so the handler sets its own:
// pictures of at most 256 MB in RGB888 (some 89 million pixels; the largest PIC,
// 16383 x 16383, would need 805 MB). Qt 6's QImageReader::allocationLimit() is the
// limit there.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
constexpr quint64 kQt5ImageBytes = quint64{256} << 20;
#endif

constexpr const char* kComment = "Comment";
constexpr const char* kAuthor = "Author";

struct DecoderClose {
    void operator()(tovix_decoder* decoder) const { tovix_close(decoder); }
};
using Decoder = std::unique_ptr<tovix_decoder, DecoderClose>;

// The most bytes an image may take, 0 for no limit.
quint64 imageByteLimit() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? static_cast<quint64>(megabytes) << 20 : 0;
#else
    return kQt5ImageBytes;
#endif
}

// Qt holds an image against its allocation limit at 4 bytes a pixel, whatever its
// format (an RGB888 image of 4096 x 4200 is refused under a limit of 64 MB).
constexpr quint64 kLimitBytesPerPixel = 4;

// The decoder's limits from the image's: no more pixels than Qt lets an image of the
// limit have, and no more memory of its own than the limit. They are held against
// the header before anything of the picture's size is allocated.
tovix_options limitOptions() {
    tovix_options options{};
    options.struct_size = sizeof options;
    const quint64 bytes = imageByteLimit();
    options.max_pixels = bytes / kLimitBytesPerPixel;
    options.max_memory = bytes;
    return options;
}

// The bytes Qt counts for an image of the size against its allocation limit.
quint64 imageBytes(uint32_t width, uint32_t height) {
    return static_cast<quint64>(width) * height * kLimitBytesPerPixel;
}

// The device for a message: its file's name, or what kind of device it is.
QString deviceName(const QIODevice* device) {
    if (const QFile* file = qobject_cast<const QFile*>(device)) return file->fileName();
    return device != nullptr ? QString::fromLatin1(device->metaObject()->className()) : QStringLiteral("no device");
}

// A failure, told in Qt's log with the library's text. False, for returning.
bool fail(const QIODevice* device, int status) {
    qCWarning(x68kPicLog, "%s: %s", qUtf8Printable(deviceName(device)), tovix_strerror(status));
    return false;
}

// The read callback over a device: what it has, read as it comes. A file or a
// buffer ends where its data ends; a pipe or a socket that has nothing yet is
// waited for, and its end (a process that exited, a closed connection, a writer
// that stalls) is the end of the data.
std::ptrdiff_t readDevice(void* user, void* buffer, std::size_t size) {
    QIODevice& device = *static_cast<QIODevice*>(user);
    const qint64 wanted = static_cast<qint64>(qMin<std::size_t>(size, std::size_t{1} << 30));
    for (;;) {
        const qint64 got = device.read(static_cast<char*>(buffer), wanted);
        if (got > 0) return static_cast<std::ptrdiff_t>(got);
        // Reading past the end of a stream is an error to Qt; of a file, a failure.
        if (got < 0) return device.isSequential() ? 0 : TOVIX_READ_FAILED;
        if (!device.isSequential()) return 0;
        if (!device.waitForReadyRead(kWaitMilliseconds) && device.bytesAvailable() == 0) return 0;
    }
}

// The header's bytes, peeked at from the device's position in growing pieces, up to
// the window: nothing is consumed. A file ends where its data ends; a pipe's bytes
// that have not come yet, or a header beyond the window, are a wait, and the open
// then says that the header has not come whole.
struct Peek {
    QIODevice* device = nullptr;
    QByteArray bytes;   // the device's next bytes, as peeked so far
    qint64 at = 0;      // the next of them to give
};

std::ptrdiff_t readPeeked(void* user, void* buffer, std::size_t size) {
    Peek& peek = *static_cast<Peek*>(user);
    const qint64 have = peek.bytes.size();
    if (peek.at == have) {
        if (have >= kHeaderWindow) return TOVIX_READ_WAIT;
        // Each peek reads from the device's position again: the window doubles.
        const qint64 asked = static_cast<qint64>(qMin<std::size_t>(size, kHeaderWindow));
        const qint64 wanted = qMin<qint64>(kHeaderWindow, qMax<qint64>(2 * have, have + asked));
        QByteArray more = peek.device->peek(wanted);
        if (more.size() <= have) return peek.device->isSequential() ? TOVIX_READ_WAIT : 0;
        peek.bytes = more;
    }
    const std::size_t n = qMin<std::size_t>(size, static_cast<std::size_t>(peek.bytes.size() - peek.at));
    std::memcpy(buffer, peek.bytes.constData() + peek.at, n);
    peek.at += static_cast<qint64>(n);
    return static_cast<std::ptrdiff_t>(n);
}

// What the header tells, with the converter's widening: the size the rows will
// have and the texts. status is TOVIX_OK, TOVIX_NEED_MORE while the header has not
// come whole, or why it is no picture that can be read.
struct HeaderFacts {
    int status = TOVIX_OK;
    QSize size;
    QString comment;
    QString author;
};

HeaderFacts peekHeader(QIODevice* device) {
    HeaderFacts facts;
    if (device == nullptr || !device->isReadable()) {
        facts.status = TOVIX_ERROR_READ;
        return facts;
    }
    Peek peek;
    peek.device = device;
    // No limits: the open allocates nothing of the picture's size.
    Decoder decoder(tovix_open_reader(readPeeked, &peek, nullptr, &facts.status));
    if (!decoder) return facts;
    facts.status = tovix_set_widening(decoder.get(), kWideningDivisor);
    tovix_info info;
    tovix_get_info(decoder.get(), &info);
    facts.size = QSize(static_cast<int>(info.width), static_cast<int>(info.height));
    facts.comment = QString::fromUtf8(info.comment);
    facts.author = QString::fromUtf8(info.author);
    return facts;
}

// The texts as QImageReader reads them from a handler's description: "Key: value"
// pairs apart by blank lines, each value on one line.
QString descriptionOf(const HeaderFacts& facts) {
    QString description;
    auto add = [&description](const char* key, const QString& value) {
        if (value.isEmpty()) return;
        if (!description.isEmpty()) description += QStringLiteral("\n\n");
        description += QString::fromLatin1(key) + QStringLiteral(": ") + value.simplified();
    };
    add(kComment, facts.comment);
    add(kAuthor, facts.author);
    return description;
}

// An RGB888 image of the size, or a null one when the memory cannot be had (or, in
// Qt 6, is more than the reader allows). Its pixels are left as they come: every
// row is written before the image is handed on.
QImage newImage(uint32_t width, uint32_t height) {
    const QSize size(static_cast<int>(width), static_cast<int>(height));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QImage image;
    if (!QImageIOHandler::allocateImage(size, QImage::Format_RGB888, &image)) return QImage();
    return image;
#else
    return QImage(size, QImage::Format_RGB888);
#endif
}

}  // namespace

bool PicHandler::canRead(QIODevice* device) {
    if (device == nullptr || !device->isReadable() || device->peek(3) != "PIC") return false;
    const int status = peekHeader(device).status;
    return status == TOVIX_OK || status == TOVIX_NEED_MORE;
}

bool PicHandler::canRead() const {
    if (!canRead(device())) return false;
    setFormat("x68kpic");
    return true;
}

bool PicHandler::read(QImage* image) {
    QIODevice* source = device();
    if (image == nullptr) return false;
    if (source == nullptr || !source->isReadable()) return fail(source, TOVIX_ERROR_READ);
    const tovix_options options = limitOptions();
    int status = TOVIX_OK;
    Decoder decoder(tovix_open_reader(readDevice, source, &options, &status));
    if (!decoder) return fail(source, status);
    status = tovix_set_widening(decoder.get(), kWideningDivisor);
    if (status != TOVIX_OK) return fail(source, status);
    tovix_info info;
    tovix_get_info(decoder.get(), &info);
    // Only a header without pixels could give a size of 0: the library reads none.
    if (info.width == 0 || info.height == 0) return fail(source, TOVIX_ERROR_HEADER);
    const quint64 limit = imageByteLimit();
    if (limit != 0 && imageBytes(info.width, info.height) > limit) return fail(source, TOVIX_ERROR_LIMIT);
    QImage picture = newImage(info.width, info.height);
    if (picture.isNull()) return fail(source, TOVIX_ERROR_NO_MEMORY);

    // Every row straight into the image. A file cut inside its last bits still gives
    // every row (the bits past its end read as zeros), and is shown as the converter
    // converts it; one that ends sooner is a failure, and the image stays as it was.
    status = tovix_decode_all(decoder.get(), picture.bits(), static_cast<std::size_t>(picture.bytesPerLine()),
                              static_cast<std::size_t>(picture.sizeInBytes()));
    if (status != TOVIX_DONE) return fail(source, status);
    if (tovix_finish(decoder.get()) == TOVIX_ERROR_TRUNCATED) {
        qCWarning(x68kPicLog, "%s: %s; its last bits are read as zeros", qUtf8Printable(deviceName(source)),
                  tovix_strerror(TOVIX_ERROR_TRUNCATED));
    }
    tovix_get_info(decoder.get(), &info);

    if (scaledSize_.isValid() && !scaledSize_.isEmpty() && scaledSize_ != picture.size()) {
        picture = picture.scaled(scaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB888);
        if (picture.isNull()) return fail(source, TOVIX_ERROR_NO_MEMORY);
    }
    if (info.comment[0] != '\0') picture.setText(QString::fromLatin1(kComment), QString::fromUtf8(info.comment));
    if (info.author[0] != '\0') picture.setText(QString::fromLatin1(kAuthor), QString::fromUtf8(info.author));
    *image = picture;
    return true;
}

QVariant PicHandler::option(ImageOption option) const {
    switch (option) {
        case Size: {
            const HeaderFacts facts = peekHeader(device());
            return facts.status == TOVIX_OK ? QVariant(facts.size) : QVariant();
        }
        case Description: {
            const HeaderFacts facts = peekHeader(device());
            return facts.status == TOVIX_OK ? QVariant(descriptionOf(facts)) : QVariant();
        }
        case ImageFormat: return QVariant(static_cast<int>(QImage::Format_RGB888));
        case ScaledSize: return QVariant(scaledSize_);
        default: return QVariant();
    }
}

void PicHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize) scaledSize_ = value.toSize();
}

bool PicHandler::supportsOption(ImageOption option) const {
    return option == Size || option == Description || option == ImageFormat || option == ScaledSize;
}
