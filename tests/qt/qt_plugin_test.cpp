// The Qt image plugin inside the real QImageReader, built once for each Qt (the
// executables tovix_qt6_tests and tovix_qt5_tests), with QT_PLUGIN_PATH at the
// plugins that `cmake --install` put into a prefix of the build tree: the format
// and its MIME type are listed; every encoder and corpus picture reads as
// `tovix .q0 -x` converts it, from a file, a buffer and a pipe; a renamed file is
// found by its content and other formats are left to their readers; the size and
// the texts come from the header alone; a scaled size is honoured; limits stop a
// hostile header; every damaged file is a failure with the library's text in
// Qt's log. Which reader Qt gives a .pic file where another plugin owns the key pic
// is asked of fresh processes (tovix_qtN_probe), with a stand-in for that plugin
// and with KDE's own where it is installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QIODevice>
#include <QList>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/every_picture.h"
#include "support/other_programs.h"
#include "support/pic_encoder.h"
#include "support/pic_header.h"
#include "support/run_program.h"
#include "support/sample_picture.h"
#include "support/temp_dir.h"
#include "tovix.h"

namespace {

constexpr const char* kFormat = "x68kpic";
constexpr const char* kMimeType = "image/x-x68k-pic";

// Qt's log lines of the plugin's category while the capture lives.
class CapturedLog {
public:
    CapturedLog() {
        current_ = this;
        previous_ = qInstallMessageHandler(&CapturedLog::handle);
    }
    ~CapturedLog() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    const QStringList& lines() const { return lines_; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (current_ != nullptr && context.category != nullptr && std::strcmp(context.category, "tovix.x68kpic") == 0)
            current_->lines_ << message;
    }
    static inline CapturedLog* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

// What QImageReader made of a picture: the image as tightly packed RGB, or the
// failure with the plugin's log line.
struct Read {
    bool ok = false;
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    std::string rgb;
    QImageReader::ImageReaderError error = QImageReader::UnknownError;
    QString log;       // the plugin's last log line
    QImage image;
};

std::string packedRgb(const QImage& image) {
    std::string rgb;
    rgb.reserve(static_cast<std::size_t>(image.width()) * image.height() * 3);
    const QImage packed = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < packed.height(); ++y)
        rgb.append(reinterpret_cast<const char*>(packed.constScanLine(y)), static_cast<std::size_t>(packed.width()) * 3);
    return rgb;
}

Read readWith(QImageReader& reader) {
    CapturedLog log;
    Read read;
    read.ok = reader.read(&read.image);
    if (read.ok) {
        read.width = read.image.width();
        read.height = read.image.height();
        read.format = read.image.format();
        read.rgb = packedRgb(read.image);
    } else {
        read.error = reader.error();
    }
    if (!log.lines().isEmpty()) read.log = log.lines().last();
    return read;
}

Read readFile(const std::string& path, const char* format = "") {
    QImageReader reader(QString::fromStdString(path), QByteArray(format));
    return readWith(reader);
}

Read readDevice(QIODevice& device, const char* format = "") {
    QImageReader reader(&device, QByteArray(format));
    return readWith(reader);
}

Read readBytes(const std::string& bytes, const char* format = "") {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readDevice(buffer, format);
}

// The failure of a read, as the plugin tells it.
void expectFailure(const Read& read, int status) {
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, QImageReader::InvalidDataError);
    EXPECT_TRUE(read.log.endsWith(QString::fromLatin1(tovix_strerror(status)))) << read.log.toStdString();
}

// Every way of reading gives the Q0 bytes of `tovix -x`, or fails where the program
// fails: the file by its name and content, the file with the format named, and
// the bytes in a buffer with and without it.
void expectReadsAsTovixX(const std::string& path, const std::string& bytes) {
    const Converted expected = convertWidened(bytes);
    const Read reads[] = {readFile(path), readFile(path, kFormat), readBytes(bytes), readBytes(bytes, kFormat)};
    const char* names[] = {"from the file", "from the file as x68kpic", "from a buffer", "from a buffer as x68kpic"};
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE(names[i]);
        const Read& read = reads[i];
        if (expected.status != 0) {
            EXPECT_FALSE(read.ok) << "the program fails on it";
            continue;
        }
        ASSERT_TRUE(read.ok) << read.log.toStdString();
        EXPECT_EQ(read.format, QImage::Format_RGB888);
        EXPECT_EQ(static_cast<std::size_t>(read.width) * read.height * 3, expected.q0.size());
        EXPECT_TRUE(read.rgb == expected.q0) << "the pixels differ from tovix .q0 -x";
    }
    // With the format named, a picture the program refuses gets the library's text.
    if (expected.status != 0) expectFailure(reads[3], libraryResult(bytes));
}

// The plugin's folder of this Qt as installed, and that of the other Qt when it has
// been built too.
const std::string kPluginPath = TOVIX_QT_PLUGIN_PATH;
const std::string kOtherPluginPath = TOVIX_QT_OTHER_PLUGIN_PATH;

TEST(QtPlugin, IsInstalledAndListedWithItsMimeType) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kPluginPath + "/imageformats/tovix_x68kpic.so"))
        << "the install put no plugin into " << kPluginPath;
    EXPECT_EQ(qgetenv("QT_PLUGIN_PATH").toStdString(), kPluginPath);
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains(kFormat));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains(kMimeType));
    EXPECT_EQ(QImageReader::imageFormatsForMimeType(kMimeType), QList<QByteArray>{kFormat});
    // The plugin reads and never writes.
    EXPECT_FALSE(QImageWriter::supportedImageFormats().contains(kFormat));
    // The key of the extension stays with the plugin that owns it.
    const Read sample = readFile(TOVIX_SOURCE_DIR "/samples/sample.pic");
    ASSERT_TRUE(sample.ok) << sample.log.toStdString();
    EXPECT_EQ(sample.width, 342);
    EXPECT_EQ(sample.height, 192);
}

// Every picture of the golden list, every fixture (0x0121 and a machine the decoder
// does not know among them) and the corpus's: each reads as `tovix -x` converts it,
// or fails where the program fails.
TEST(QtPlugin, EveryPictureReadsAsTovixXConvertsIt) {
    TempDir dir;
    EXPECT_GT(forEveryPicture(dir, TOVIX_GOLDEN_PICTURES_TOOL, expectReadsAsTovixX), 80);
}

// A PIC renamed opens by its content, named or not; a PNG and a BMP named .pic are
// left to Qt's own readers.
TEST(QtPlugin, TheContentDecidesNotTheName) {
    TempDir dir;
    const std::string sample = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    const std::string expected = convertWidened(sample).q0;
    for (const char* name : {"renamed.dat", "no_extension", "upper.PIC"}) {
        SCOPED_TRACE(name);
        dir.write(name, sample);
        EXPECT_EQ(QImageReader::imageFormat(QString::fromStdString(dir.file(name))), QByteArray(kFormat));
        const Read read = readFile(dir.file(name));
        ASSERT_TRUE(read.ok) << read.log.toStdString();
        EXPECT_TRUE(read.rgb == expected);
    }
    QImage other(5, 3, QImage::Format_RGB888);
    other.fill(QColor(10, 200, 30));
    for (const char* format : {"png", "bmp"}) {
        SCOPED_TRACE(format);
        const std::string path = dir.file(std::string(format) + "_named.pic");
        ASSERT_TRUE(other.save(QString::fromStdString(path), format));
        EXPECT_EQ(QImageReader::imageFormat(QString::fromStdString(path)), QByteArray(format));
        const Read read = readFile(path);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.width, 5);
        EXPECT_TRUE(read.log.isEmpty()) << read.log.toStdString();
    }
}

// Programs that look a file's type up find it through the MIME type that the
// install brought, by the name and by the bytes, and the plugin's format for it.
TEST(QtPlugin, TheInstalledMimeTypeLeadsToTheFormat) {
    TempDir dir;
    const std::string sample = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    dir.write("named.pic", sample);
    dir.write("renamed.dat", sample);
    QMimeDatabase types;
    for (const char* name : {"named.pic", "renamed.dat"}) {
        SCOPED_TRACE(name);
        const QMimeType type = types.mimeTypeForFile(QString::fromStdString(dir.file(name)));
        EXPECT_EQ(type.name().toStdString(), kMimeType);
        const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(type.name().toLatin1());
        ASSERT_EQ(formats.size(), 1);
        EXPECT_TRUE(readFile(dir.file(name), formats.first().constData()).ok);
    }
}

// A device over bytes that counts what it gives out, to see how much of a picture
// a question reads.
class CountingDevice : public QIODevice {
public:
    explicit CountingDevice(std::string bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return static_cast<qint64>(bytes_.size()); }
    qint64 given() const { return given_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 at = pos();
        const qint64 n = std::min<qint64>(maxSize, size() - at);
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.data() + at, static_cast<std::size_t>(n));
        given_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::string bytes_;
    qint64 given_ = 0;
};

PicPicture noisePicture(const PicKind& kind, uint16_t width, uint16_t height, unsigned seed) {
    PicPicture picture = pictureOfKind(kind, width, height);
    std::mt19937 random(seed);
    for (int i = 0; i < width * height; ++i)
        picture.pixels.push_back(colourCode(picture, random() % 256, random() % 256, random() % 256));
    return picture;
}

// The size comes from the header: a question that reads a small part of a picture
// of a megabyte and leaves the device where it was, and a picture whose data is
// missing still tells it (and then fails to read).
TEST(QtPlugin, TheSizeComesFromTheHeaderAlone) {
    const std::string bytes = bytesOf(encodePic(noisePicture(PicKind{"X68000 24 bits", 0x0000, 24, 8}, 600, 600, 3)));
    ASSERT_GT(bytes.size(), 1000000u);
    CountingDevice device(bytes);
    QImageReader reader(&device, kFormat);
    EXPECT_TRUE(reader.supportsOption(QImageIOHandler::Size));
    EXPECT_EQ(reader.size(), QSize(800, 600));
    EXPECT_EQ(reader.imageFormat(), QImage::Format_RGB888);
    EXPECT_LT(device.given(), 64 * 1024) << "of " << bytes.size() << " bytes";
    EXPECT_EQ(device.pos(), 0);
    const Read read = readWith(reader);
    ASSERT_TRUE(read.ok) << read.log.toStdString();
    EXPECT_EQ(read.width, 800);

    const PicEncoding encoding = encodePic(samplePicture());
    const std::string header = bytesOf(encoding).substr(0, encoding.dataBit / 8);
    QByteArray data(header.data(), static_cast<qsizetype>(header.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader headerOnly(&buffer);
    EXPECT_EQ(headerOnly.format(), QByteArray(kFormat));
    EXPECT_EQ(headerOnly.size(), QSize(342, 192));
    expectFailure(readWith(headerOnly), TOVIX_ERROR_TRUNCATED);
}

// The comment and the author of a /MM/ comment as the image's texts, in UTF-8 from
// the file's Shift-JIS; before the read QImageReader has them from the header, on
// one line each as it gives descriptions.
TEST(QtPlugin, TheCommentAndTheAuthorAreTexts) {
    struct Case {
        const char* what;
        std::string comment;   // as the file holds it
        QString text;          // the Comment text
        QString author;        // the Author text
    };
    const Case cases[] = {
        {"a /MM/ comment with its author", mmComment({"AUtovix", "XSN"}, "Tovix sample"), "Tovix sample", "tovix"},
        {"Shift-JIS", toCp932("テスト画像"), QString::fromUtf8("テスト画像"), ""},
        {"two lines", "first line\r\nsecond line", "first line\r\nsecond line", ""},
        {"none", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PicPicture picture = pictureOfKind(PicKind{"15 bits", 0x0000, 15, 8}, 8, 4);
        picture.comment = c.comment;
        const std::string bytes = bytesOf(encodePic(picture));
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, kFormat);
        EXPECT_EQ(reader.text("Comment"), c.text.simplified());
        EXPECT_EQ(reader.text("Author"), c.author);
        const Read read = readWith(reader);
        ASSERT_TRUE(read.ok) << read.log.toStdString();
        EXPECT_EQ(read.image.text("Comment"), c.text);
        EXPECT_EQ(read.image.text("Author"), c.author);
        QStringList keys;
        if (!c.text.isEmpty()) keys << "Comment";
        if (!c.author.isEmpty()) keys << "Author";
        QStringList textKeys = read.image.textKeys();
        textKeys.sort();
        keys.sort();
        EXPECT_EQ(textKeys, keys);
    }
}

// A reader that asks for another size gets the picture scaled to it, in RGB888,
// with the colours of the whole picture scaled so.
TEST(QtPlugin, AScaledSizeIsHonoured) {
    QImageReader reader(QString::fromLatin1(TOVIX_SOURCE_DIR "/samples/sample.pic"));
    EXPECT_TRUE(reader.supportsOption(QImageIOHandler::ScaledSize));
    reader.setScaledSize(QSize(171, 96));
    const Read scaled = readWith(reader);
    ASSERT_TRUE(scaled.ok) << scaled.log.toStdString();
    EXPECT_EQ(scaled.width, 171);
    EXPECT_EQ(scaled.height, 96);
    EXPECT_EQ(scaled.format, QImage::Format_RGB888);
    EXPECT_EQ(scaled.image.text("Author"), "tovix");

    const Read full = readFile(TOVIX_SOURCE_DIR "/samples/sample.pic");
    ASSERT_TRUE(full.ok);
    const std::string reference =
        packedRgb(full.image.scaled(171, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    ASSERT_EQ(reference.size(), scaled.rgb.size());
    EXPECT_TRUE(reference == scaled.rgb);
}

// Hostile and damaged files, with the format named so that they reach the plugin:
// false from read() with the library's text in the log, from a buffer and a file
// alike, and nothing else happens. Without a format, only those whose header holds
// are taken for PIC pictures; the rest are nobody's.
TEST(QtPlugin, DamagedAndHostileFilesFailWithTheLibrarysText) {
    const PicEncoding encoding = encodePic(samplePicture());
    const std::string sample = bytesOf(encoding);
    PicPicture generic = pictureOfKind(PicKind{"generic", 0x000F, 8, 9}, 4, 4);
    struct Case {
        const char* what;
        std::string file;
        int error;
        bool detected;  // taken for a PIC picture by its content
    };
    const Case cases[] = {
        {"empty", "", TOVIX_ERROR_NOT_PIC, false},
        {"not a PIC", "GIF89a and more", TOVIX_ERROR_NOT_PIC, false},
        {"PI alone", "PI", TOVIX_ERROR_NOT_PIC, false},
        {"ends inside the header", std::string("PIC\x1a\x00\x00\x00\x00\x0f\x04\x00", 11), TOVIX_ERROR_HEADER, false},
        {"comment without its end", "PIC" + std::string(300, 'c'), TOVIX_ERROR_HEADER, false},
        {"palette fields of 9 bits", bytesOf(encodePic(generic)), TOVIX_ERROR_UNSUPPORTED, false},
        {"depth 32", picHeader("", 0, 32, 4, 4) + std::string(8, '\0'), TOVIX_ERROR_UNSUPPORTED, false},
        {"16384 pixels a line", picHeader("", 0, 15, 16384, 1) + std::string(8, '\0'), TOVIX_ERROR_NO_MEMORY, false},
        {"65535 x 65535", picHeader("", 0, 15, 65535, 65535) + std::string(8, '\0'), TOVIX_ERROR_HEADER, false},
        {"width 0", picHeader("", 0, 15, 0, 4) + std::string(8, '\0'), TOVIX_ERROR_HEADER, false},
        {"16383 x 16383 without data", picHeader("", 0xF, 24, 16383, 16383) + std::string(4, '\0') + "\x01\x01",
         TOVIX_ERROR_LIMIT, true},
        {"data cut in the middle", sample.substr(0, sample.size() / 2), TOVIX_ERROR_TRUNCATED, true},
        {"header alone", sample.substr(0, encoding.dataBit / 8), TOVIX_ERROR_TRUNCATED, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The library's verdict without limits, and the plugin's own for the one that
        // passes them.
        if (c.error != TOVIX_ERROR_LIMIT) {
            ASSERT_EQ(libraryResult(c.file), c.error) << "the case is not what it says";
        }
        dir.write("bad.pic", c.file);
        expectFailure(readBytes(c.file, kFormat), c.error);
        expectFailure(readFile(dir.file("bad.pic"), kFormat), c.error);
        QByteArray data(c.file.data(), static_cast<qsizetype>(c.file.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(QImageReader::imageFormat(&buffer) == kFormat, c.detected);
        const Read byContent = readFile(dir.file("bad.pic"));
        EXPECT_FALSE(byContent.ok);
        if (c.detected) expectFailure(byContent, c.error);
    }
}

// A picture cut at any point gives what the library gives for the same bytes: the
// picture where the library completes it (a file cut inside its last bits, whose
// missing bits read as zeros, as the converter reads them), the library's error
// otherwise.
TEST(QtPlugin, EveryCutGivesWhatTheLibraryGives) {
    const std::string sample = bytesOf(encodePic(samplePicture()));
    const std::string whole = convertWidened(sample).q0;
    for (std::size_t cut = 0; cut <= sample.size(); cut += cut < 64 ? 1 : 37) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string bytes = sample.substr(0, cut);
        const int expected = libraryResult(bytes);
        const Read read = readBytes(bytes, kFormat);
        EXPECT_EQ(read.ok, expected == TOVIX_DONE) << read.log.toStdString();
        if (expected != TOVIX_DONE) {
            EXPECT_TRUE(read.log.endsWith(QString::fromLatin1(tovix_strerror(expected)))) << read.log.toStdString();
        } else {
            EXPECT_EQ(read.rgb.size(), whole.size());
        }
    }
    const Read after = readBytes(sample + "bytes after the picture", kFormat);
    EXPECT_TRUE(after.ok && after.rgb == whole);
}

// The limits hold before anything of the picture's size is allocated: Qt 6's
// allocation limit, and in Qt 5, which has none, the plugin's own 256 MB of image,
// each counted as Qt counts it, at 4 bytes a pixel: 9459 x 9459 takes some 358 MB,
// 16383 x 16383 far more.
TEST(QtPlugin, TheAllocationLimitStopsLargePictures) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(256);
#endif
    for (uint16_t side : {uint16_t{9459}, uint16_t{16383}}) {
        SCOPED_TRACE(side);
        // Machine 15 with square pixels: no widening.
        const std::string header = picHeader("", 0xF, 24, side, side) + std::string(4, '\0') + "\x01\x01";
        expectFailure(readBytes(header, kFormat), TOVIX_ERROR_LIMIT);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // A limit of a megabyte stops a picture of 1.2 MB (widened to 512 x 768) that
    // reads without it.
    const std::string bytes = bytesOf(encodePic(noisePicture(PicKind{"X68000 15 bits", 0x0000, 15, 8}, 384, 768, 5)));
    QImageReader::setAllocationLimit(1);
    expectFailure(readBytes(bytes, kFormat), TOVIX_ERROR_LIMIT);
    // 4096 x 4200 takes 49 MB as RGB888 but 66 MB as Qt counts it: over a limit of
    // 64 MB it is the limit that refuses it, before the decoder is opened.
    QImageReader::setAllocationLimit(64);
    expectFailure(readBytes(picHeader("", 0xF, 24, 4096, 4200) + std::string(4, '\0') + "\x01\x01", kFormat),
                  TOVIX_ERROR_LIMIT);
    QImageReader::setAllocationLimit(0);
    EXPECT_TRUE(readBytes(bytes, kFormat).ok);
    QImageReader::setAllocationLimit(before);
#endif
}

// A sequential device that hands its bytes over a piece at a time, as a pipe does:
// it has nothing more until the reader waits for it, and it records any seek.
class PipeDevice : public QIODevice {
public:
    PipeDevice(std::string bytes, std::size_t piece, std::size_t end)
        : bytes_(std::move(bytes)), piece_(piece), end_(std::min(end, bytes_.size())) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool seek(qint64 position) override {
        ++seeks;
        return QIODevice::seek(position);
    }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(come_ - at_) + QIODevice::bytesAvailable();
    }
    bool waitForReadyRead(int) override {
        ++waits;
        if (come_ >= end_) return false;
        come_ = std::min(end_, come_ + piece_);
        emit readyRead();
        return true;
    }
    int seeks = 0;
    int waits = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(maxSize), come_ - at_);
        std::memcpy(data, bytes_.data() + at_, n);
        at_ += n;
        if (n == 0 && come_ >= end_) return -1;  // the writer has closed its end
        return static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::string bytes_;
    std::size_t piece_;
    std::size_t end_;       // where the writer stops
    std::size_t come_ = 0;  // bytes that have come
    std::size_t at_ = 0;    // bytes read
};

// Pipes and processes: the picture is read as its bytes come, without a seek; a
// pipe that ends early gives the library's error; a process's output reads as the
// file does.
TEST(QtPlugin, SequentialDevicesAreReadAsTheyCome) {
    const std::string sample = bytesOf(encodePic(noisePicture(PicKind{"X68000 16 bits", 0x0000, 16, 8}, 150, 200, 9)));
    const std::string expected = convertWidened(sample).q0;
    ASSERT_GT(sample.size(), 50000u);
    for (std::size_t piece : {std::size_t{1000}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        PipeDevice pipe(sample, piece, sample.size());
        const Read read = readDevice(pipe, kFormat);
        ASSERT_TRUE(read.ok) << read.log.toStdString();
        EXPECT_TRUE(read.rgb == expected);
        EXPECT_GT(pipe.waits, static_cast<int>(sample.size() / piece));
        EXPECT_EQ(pipe.seeks, 0);
    }
    PipeDevice cut(sample, 1000, sample.size() / 2);
    expectFailure(readDevice(cut, kFormat), TOVIX_ERROR_TRUNCATED);
    EXPECT_EQ(cut.seeks, 0);

    TempDir dir;
    dir.write("sample.pic", sample);
    const QString path = QString::fromStdString(dir.file("sample.pic"));
    struct Case {
        const char* what;
        QString script;     // for sh -c, with the file as $1
        bool whole;
    };
    const std::string half = std::to_string(sample.size() / 2);
    const std::string rest = std::to_string(sample.size() / 2 + 1);
    const Case cases[] = {
        {"cat", "cat \"$1\"", true},
        {"a writer that pauses",
         QString::fromStdString("head -c " + half + " \"$1\"; sleep 0.3; tail -c +" + rest + " \"$1\""), true},
        {"a writer that stops halfway", QString::fromStdString("head -c " + half + " \"$1\""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        process.start("sh", {"-c", c.script, "sh", path});
        ASSERT_TRUE(process.waitForStarted());
        const Read read = readDevice(process, kFormat);
        if (c.whole) {
            ASSERT_TRUE(read.ok) << read.log.toStdString();
            EXPECT_TRUE(read.rgb == expected);
        } else {
            expectFailure(read, TOVIX_ERROR_TRUNCATED);
        }
        process.waitForFinished();
    }
    // A process that has written everything is found by its content.
    QProcess finished;
    finished.start("cat", {path});
    ASSERT_TRUE(finished.waitForFinished());
    const Read byContent = readDevice(finished);
    ASSERT_TRUE(byContent.ok) << byContent.log.toStdString();
    EXPECT_TRUE(byContent.rgb == expected);
}

// A fresh process of this Qt's probe with the plugin path given: its one line.
std::string probe(const std::string& pluginPath, const std::string& arguments) {
    const CommandResult result = runCommand(
        "QT_PLUGIN_PATH=" + shellQuoted(pluginPath) + " " + shellQuoted(TOVIX_QT_PROBE) + " " + arguments,
        ErrorStream::dropped);
    EXPECT_EQ(result.status, 0) << arguments;
    std::string line = result.out;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// One path for QT_PLUGIN_PATH where the Qt 5 and the Qt 6 plugin are both
// installed: each Qt takes its own plugin and passes over the other's.
TEST(QtPlugin, OnePluginPathServesBothQts) {
    if (kOtherPluginPath.empty()) GTEST_SKIP() << "the other Qt's plugin is not built (its development package is missing)";
    for (const std::string& path : {kPluginPath + ":" + kOtherPluginPath, kOtherPluginPath + ":" + kPluginPath}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(probe(path, shellQuoted(TOVIX_SOURCE_DIR "/samples/sample.pic")), "x68kpic read 342x192");
    }
}

// Where another plugin owns the key pic (KDE's plugin of Softimage pictures, or
// the stand-in here), which reader Qt gives our file and the other's, named .pic or
// .dat, with no format, the format x68kpic, or the format pic, and with the format
// decided by the name or by the content. The plugins come in three orders: ours
// first on QT_PLUGIN_PATH (an install of one's own), the other first, and both in
// one folder (a system-wide install), where Qt 5 takes them by file name (the
// other's name comes first) and Qt 6 as the folder lists them.
enum class Order { oursFirst, otherFirst, oneFolder };

struct ClashCase {
    const char* file;     // ours.pic, ours.dat or other.pic
    const char* format;
    bool byContent;
};

const ClashCase kClashCases[] = {
    {"ours.pic", "", false},        {"ours.pic", "", true},         {"ours.pic", "x68kpic", false},
    {"ours.pic", "pic", false},     {"ours.pic", "pic", true},      {"ours.dat", "", false},
    {"ours.dat", "", true},         {"ours.dat", "pic", false},     {"other.pic", "", false},
    {"other.pic", "", true},        {"other.pic", "pic", false},    {"other.pic", "x68kpic", false},
};

// What Qt should do: our file is ours whichever way it is asked, except where the
// format pic is named for the name's sake and the other plugin is asked first
// (empty: the order of the folder decides); the other's file is its own unless the
// format x68kpic is named.
std::string expectedClash(const ClashCase& c, Order order, int major, const std::string& otherSize) {
    const std::string file = c.file;
    if (file == "other.pic") {
        if (std::string(c.format) == "x68kpic") return "x68kpic failed: Unable to read image data";
        return "pic read " + otherSize;
    }
    const std::string ours = std::string(*c.format ? c.format : "x68kpic") + " read 342x192";
    if (std::string(c.format) == "pic" && !c.byContent) {
        if (order == Order::oursFirst) return ours;
        if (order == Order::oneFolder && major == 6) return "";
        return "pic failed: Unable to read image data";
    }
    return ours;
}

void expectClashTable(const std::string& folder, const std::string& oursPath, const std::string& otherPath,
                      const std::string& oneFolder, const std::string& otherSize, bool withOtherFile) {
    const struct {
        Order order;
        std::string path;
        const char* name;
    } orders[] = {
        {Order::oursFirst, oursPath + ":" + otherPath, "ours first"},
        {Order::otherFirst, otherPath + ":" + oursPath, "the other first"},
        {Order::oneFolder, oneFolder, "one folder"},
    };
    for (const auto& order : orders) {
        for (const ClashCase& c : kClashCases) {
            if (std::string(c.file) == "other.pic" && !withOtherFile) continue;
            const std::string expected = expectedClash(c, order.order, QT_VERSION_MAJOR, otherSize);
            const std::string got = probe(order.path, shellQuoted(folder + "/" + c.file) + " " + shellQuoted(c.format) +
                                                          (c.byContent ? " content" : ""));
            const std::string what = std::string(order.name) + ": " + c.file + " format '" + c.format + "'" +
                                     (c.byContent ? " by content" : " by name");
            if (expected.empty()) {
                std::printf("[   INFO   ] %s: %s\n", what.c_str(), got.c_str());
                continue;
            }
            EXPECT_EQ(got, expected) << what;
        }
    }
}

// A folder for the clash files: the sample as ours.pic and ours.dat, the stand-in's
// magic number as other.pic.
void writeClashFiles(const TempDir& dir) {
    const std::string sample = readFileBytes(TOVIX_SOURCE_DIR "/samples/sample.pic");
    dir.write("ours.pic", sample);
    dir.write("ours.dat", sample);
    dir.write("other.pic", std::string("\x53\x80\xF6\x34 a picture of another format", 33));
}

// Copies the plugin files into one folder's imageformats/.
std::string oneFolderOf(const TempDir& dir, const std::vector<std::string>& plugins) {
    const std::string folder = dir.file("one");
    std::filesystem::create_directories(folder + "/imageformats");
    for (const std::string& plugin : plugins) {
        std::filesystem::copy_file(plugin, folder + "/imageformats/" + std::filesystem::path(plugin).filename().string());
    }
    return folder;
}

TEST(QtPlugin, BesideAStandInThatOwnsThePicKey) {
    TempDir dir;
    writeClashFiles(dir);
    const std::string claimer = TOVIX_QT_CLAIMER_PATH;
    // The plugin of the build tree, which finds libtovix where it was built, wherever
    // it is copied to.
    const std::string folder =
        oneFolderOf(dir, {claimer + "/imageformats/claim_pic.so", TOVIX_QT_BUILT_PLUGIN});
    expectClashTable(dir.path(), kPluginPath, claimer, folder, "1x1", true);
}

// The same with KDE's plugins (kimageformat-plugins), where they are installed for
// this Qt: their pic plugin is the system's, first on the plugin path or after
// ours, or beside ours in one folder.
TEST(QtPlugin, BesideKdesPicPlugin) {
    const std::string system = TOVIX_QT_SYSTEM_PLUGINS;
    const std::string kde = system + "/imageformats/kimg_pic.so";
    if (!std::filesystem::exists(kde)) GTEST_SKIP() << "KDE's image plugins are not installed for this Qt (" << kde << ")";
    TempDir dir;
    writeClashFiles(dir);
    const std::string folder = oneFolderOf(dir, {kde, TOVIX_QT_BUILT_PLUGIN});
    expectClashTable(dir.path(), kPluginPath, system, folder, "", false);
}

}  // namespace

// QT_PLUGIN_PATH is read once, when Qt first looks for plugins, and XDG_DATA_DIRS
// when it first looks a MIME type up: both are set before, to the install's.
int main(int argc, char** argv) {
    ::setenv("QT_PLUGIN_PATH", TOVIX_QT_PLUGIN_PATH, 1);
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string data =
        std::string(TOVIX_QT_DATA_DIR) + ":" + (dirs != nullptr && *dirs ? dirs : "/usr/local/share:/usr/share");
    ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
