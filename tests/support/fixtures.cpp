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

} // namespace sorvan::test
