// A thumbnail through KIO's PreviewJob, as Dolphin asks for one, in a process of
// its own; held against the picture as QImageReader reads it, scaled to the same
// size. Built and run by tests/qt/kde_programs_test.sh (by hand, not in CI).
//
// Usage: kio_thumbnail PICTURE OUTPUT.png
// Prints the file's MIME type and the thumbnail's size; exit status 0 when the
// thumbnail shows the picture (a mean difference under 8 a byte), 1 otherwise.
#include <KFileItem>
#include <KIO/PreviewJob>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QApplication application(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    KFileItem item(QUrl::fromLocalFile(path));
    item.determineMimeType();
    std::printf("kio_thumbnail: %s is %s\n", argv[1], qPrintable(item.mimetype()));
    QStringList plugins = KIO::PreviewJob::availablePlugins();
    KIO::PreviewJob* job = KIO::filePreview(KFileItemList{item}, QSize(128, 128), &plugins);
    int status = 1;
    QObject::connect(job, &KIO::PreviewJob::gotPreview, [&](const KFileItem&, const QPixmap& pixmap) {
        const QImage thumbnail = pixmap.toImage().convertToFormat(QImage::Format_RGB888);
        thumbnail.save(QString::fromLocal8Bit(argv[2]));
        const QImage reference = QImageReader(path).read()
                                     .scaled(thumbnail.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB888);
        long difference = 0;
        for (int y = 0; y < thumbnail.height(); ++y)
            for (int x = 0; x < thumbnail.width() * 3; ++x)
                difference += std::abs(thumbnail.constScanLine(y)[x] - reference.constScanLine(y)[x]);
        const long mean = difference / (thumbnail.width() * thumbnail.height() * 3L);
        std::printf("kio_thumbnail: a thumbnail of %dx%d, %ld a byte from the picture\n", thumbnail.width(),
                    thumbnail.height(), mean);
        if (!reference.isNull() && mean < 8) status = 0;
    });
    QObject::connect(job, &KIO::PreviewJob::failed,
                     [&](const KFileItem&) { std::printf("kio_thumbnail: no thumbnail was made\n"); });
    QObject::connect(job, &KJob::result, [&](KJob*) { application.exit(status); });
    QTimer::singleShot(60000, [&] {
        std::printf("kio_thumbnail: no answer in 60 seconds\n");
        application.exit(1);
    });
    return application.exec();
}
