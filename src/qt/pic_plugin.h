// The Qt image-format plugin of PIC pictures (tovix_x68kpic.so in Qt's imageformats
// folder), built for Qt 6 and for Qt 5 from the same source: every Qt program that
// reads pictures through QImageReader opens PIC files with it. Its format key is
// x68kpic. Asked for the format pic, which the files' extension gives, it answers
// by the data alone, and it does not take that key: the key belongs to the other
// formats named .pic (Softimage's, read by KDE's plugins), which must still be
// listed and go to their own reader. Its metadata, the key and the MIME type
// image/x-x68k-pic, is x68kpic.json.
#pragma once

#include <QImageIOPlugin>

class PicImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "x68kpic.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
