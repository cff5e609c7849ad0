// What a Qt program makes of a picture file through QImageReader, as the plugin
// tests ask it of a fresh process with the QT_PLUGIN_PATH they choose (Qt reads its
// plugins once a process). Built for each Qt; prints one line:
//
//   FORMAT read WIDTHxHEIGHT     the reader read it
//   FORMAT failed: TEXT          it did not
//
// FORMAT is what the reader took the data for before reading (the format named,
// or the one its handler says; "-" when no handler would take it).
//
// or, with --formats, the formats and MIME types the readers have, one line each:
//
//   formats F1 F2 ...            QImageReader::supportedImageFormats()
//   mimetypes M1 M2 ...          QImageReader::supportedMimeTypes()
//   x68kpic F1 ...               QImageReader::imageFormatsForMimeType("image/x-x68k-pic")
//
// Usage: tovix_qtN_probe FILE [FORMAT] [content]
//        tovix_qtN_probe --formats
//   FORMAT   the format the program names ("" or absent: none)
//   content  QImageReader::setDecideFormatFromContent(true), as programs that
//            look at the data rather than the name ask
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <QList>

#include <cstdio>
#include <cstring>

namespace {

void printList(const char* name, const QList<QByteArray>& items) {
    std::printf("%s", name);
    for (const QByteArray& item : items) std::printf(" %s", item.constData());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [FORMAT] [content]\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    if (std::strcmp(argv[1], "--formats") == 0) {
        printList("formats", QImageReader::supportedImageFormats());
        printList("mimetypes", QImageReader::supportedMimeTypes());
        printList("x68kpic", QImageReader::imageFormatsForMimeType("image/x-x68k-pic"));
        return 0;
    }
    const QByteArray format = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QImageReader reader(QString::fromLocal8Bit(argv[1]), format);
    if (argc > 3 && std::strcmp(argv[3], "content") == 0) reader.setDecideFormatFromContent(true);
    const QByteArray taken = reader.format();
    QImage image;
    const bool read = reader.read(&image);
    std::printf("%s ", taken.isEmpty() ? "-" : taken.constData());
    if (read) std::printf("read %dx%d\n", image.width(), image.height());
    else std::printf("failed: %s\n", qPrintable(reader.errorString()));
    return 0;
}
