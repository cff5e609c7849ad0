// The stand-in plugin of the key pic and its handler.
#include "pic_claimer.h"

#include <QIODevice>
#include <QImage>

namespace {

const QByteArray kMagic("\x53\x80\xF6\x34", 4);

// Peeking leaves the bytes in the device for a later read(); data shorter than four bytes compares
// unequal.
bool hasMagic(QIODevice* device) { return device != nullptr && device->isReadable() && device->peek(4) == kMagic; }

class ClaimerHandler : public QImageIOHandler {
public:
    bool canRead() const override { return hasMagic(device()); }
    bool read(QImage* image) override {
        // Consumes the four bytes that canRead() only peeks at, so a second call continues behind
        // them.
        if (device() == nullptr || device()->read(4) != kMagic) return false;
        *image = QImage(1, 1, QImage::Format_RGB888);
        image->fill(Qt::white);
        return true;
    }
};

}  // namespace

QImageIOPlugin::Capabilities PicClaimerPlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    if (format == "pic") return CanRead;
    if (!format.isEmpty()) return {};
    // With no format named the content decides, and a null device gives no capabilities.
    return hasMagic(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* PicClaimerPlugin::create(QIODevice* device, const QByteArray& format) const {
    // The data is not checked here, so a mismatch shows only in read(); the caller owns the
    // handler.
    ClaimerHandler* handler = new ClaimerHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("pic") : format);
    return handler;
}
