#include "tests/support/fixtures.h"

#include <QDir>
#include <QPainter>

namespace sorvan::test {

QString fixturesDir() {
    const QString fromEnv = qEnvironmentVariable("SORVAN_FIXTURES");
    return fromEnv.isEmpty() ? QStringLiteral(SORVAN_SOURCE_DIR "/tests/fixtures") : fromEnv;
}

QString fixturePath(const QString& name) {
    return QDir(fixturesDir()).filePath(name);
}

QImage patternImage(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    const QColor bands[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(i * width / 4, 0, width / 4 + 1, height), bands[i]);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(0, 0, width - 1, height - 1);
    p.end();
    return image.convertToFormat(format);
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // A big-endian TIFF header, then one directory of one entry: tag 0x0112 (Orientation), type 3
    // (SHORT), count 1, the value in the entry's first two bytes; no next directory.
    const char tiff[] = {'M',  'M',  0, 42, 0, 0, 0, 8,                             // header
                         0,    1,                                                   // one entry
                         0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, char(orientation), 0, 0, // Orientation
                         0,    0,    0, 0};                                         // no next
    QByteArray payload("Exif\0\0", 6);
    payload.append(tiff, sizeof tiff);
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2); // after the start-of-image marker
}

} // namespace sorvan::test
