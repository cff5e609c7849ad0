// The Qt image handler of PIC pictures: what QImageReader drives once the plugin
// (pic_plugin.h) has said that a device holds one. It reads the device through
// libtovix's read callback, as it comes (a pipe is read as its bytes arrive and
// never seeked), and gives the picture as its machine showed it: widened as
// `tovix -x` widens it, in QImage::Format_RGB888 whatever its depth, with the
// comment and the author of a /MM/ comment as the texts "Comment" and "Author".
// The size, the texts and the format come from the header alone, peeked at without
// consuming anything. Every failure is false from read(), with the library's text
// in Qt's log (category tovix.x68kpic), since Qt gives a handler no error string of
// its own.
#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QVariant>

class QIODevice;

class PicHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    // Whether the data at the device's position is a PIC picture: it begins with
    // "PIC" and its header parses as far as the data has come (a pipe's bytes may
    // not all be there yet). Looks by peeking: the device stays where it was.
    static bool canRead(QIODevice* device);

private:
    QSize scaledSize_;  // the size the reader asked for, or none
};
