// Writes the demo's "VIDEO.AVI": ten seconds of a moving test picture with the frame number, as
// Motion-JPEG at 25 frames per second, for trying "Método 2".
#include "tests/capture/avifixture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Without an output path it exits with 2, kept apart from the 1 returned when writing fails.
    if (argc < 2) {
        std::fprintf(stderr, "uso: make_demo_video ARQUIVO.AVI\n");
        return 2;
    }
    const QSize size(640, 480);
    // Frame i: the background hue advances 3 degrees per frame (a full turn every 120 frames), and
    // the circle's centre moves 2 pixels per frame from x = 80, wrapping after 240 frames, so it
    // stays within the 640-pixel width.
    const auto frame = [&](int i) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 3) % 360, 90, 230));
        QPainter p(&image);
        p.setBrush(QColor(90, 20, 70));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(80 + (i * 2) % 480, 240), 60, 60);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Sans"), 36, QFont::Bold));
        p.drawText(image.rect().adjusted(0, 0, -20, -20), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("quadro %1").arg(i));
        // Painting must end before the image is encoded.
        p.end();
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        return data;
    };
    // 250 frames at 25 per second make the ten seconds.
    return sorvan::test::writeFile(QString::fromLocal8Bit(argv[1]),
                                   sorvan::test::mjpegAvi(250, 25, size, frame))
               ? 0
               : 1;
}
