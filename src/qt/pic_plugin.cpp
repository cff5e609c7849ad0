// The plugin's answers to Qt: which devices and formats it reads, and its handler.
#include "qt/pic_plugin.h"

#include <new>

#include "qt/pic_handler.h"

QImageIOPlugin::Capabilities PicImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    // The caller has named the format: the data is taken for one, and a damaged
    // file gets the library's verdict from read().
    if (format == "x68kpic") return CanRead;
    // Without a format, or with the extension's, the data itself decides. Qt asks
    // without a device to list the formats it supports: pic is not listed as ours.
    if (!format.isEmpty() && format != "pic") return {};
    if (device == nullptr || !device->isOpen() || !device->isReadable()) return {};
    return PicHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* PicImagePlugin::create(QIODevice* device, const QByteArray&) const {
    // Without memory for the handler there is none, and Qt says it cannot read.
    PicHandler* handler = new (std::nothrow) PicHandler;
    if (handler == nullptr) return nullptr;
    handler->setDevice(device);
    handler->setFormat("x68kpic");
    return handler;
}
