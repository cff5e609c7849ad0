// A stand-in for another format's plugin that owns the key pic, as KDE's plugin of
// Softimage pictures does: asked for the format pic it says yes without looking at
// the data, and by content it takes only data that begins with its own magic
// number, 53 80 F6 34. Its handler reads such data as a 1 x 1 picture and fails on
// anything else. The clash tests put it beside our plugin, before it and after it,
// to see which reader Qt gives a .pic file; it stands in where KDE's plugins are not
// installed (Debian 12 has them for Qt 5 alone).
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>

class PicClaimerPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "pic_claimer.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
