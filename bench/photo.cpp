/*
 * Paints a synthetic photograph and optionally saves it as a JPEG, all drawn from one seeded
 * generator so that a seed and a size always give the same pixels on a given build. The painter
 * lays a diagonal gradient and 400 soft radial blobs, its scope closes, and only then are the rows
 * read and written directly to add grain.
 */
#include "bench/photo.h"

#include "platform/jpeg/jpeg.h"

#include <QPainter>
#include <QRadialGradient>
#include <random>

namespace sorvan::bench {

QImage photo(QSize size, unsigned seed) {
    QImage image(size, QImage::Format_RGB32);
    // Every draw, the blobs' and then the grain's, comes from this one generator in a fixed order,
    // so adding or reordering a draw changes the whole picture.
    std::mt19937 random(seed);
    {
        QPainter p(&image);
        QLinearGradient shading(0, 0, size.width(), size.height());
        shading.setColorAt(0, QColor(236, 222, 230));
        shading.setColorAt(1, QColor(180, 150, 190));
        p.fillRect(image.rect(), shading);
        p.setPen(Qt::NoPen);
        p.setRenderHint(QPainter::Antialiasing);
        std::uniform_int_distribution<int> x(0, size.width()), y(0, size.height());
        // The radius scales with the width: at 4000 px wide a blob spans 20 to 200 px.
        std::uniform_int_distribution<int> radius(size.width() / 200, size.width() / 20), hue(260, 340);
        for (int i = 0; i < 400; ++i) {
            const QPointF centre(x(random), y(random));
            const int r = radius(random);
            QRadialGradient blob(centre, r);
            blob.setColorAt(0, QColor::fromHsv(hue(random) % 360, 140, 120, 220));
            blob.setColorAt(1, QColor::fromHsv(hue(random) % 360, 60, 210, 0));
            p.setBrush(blob);
            p.drawEllipse(centre, r, r);
        }
    }
    // Grain, as a sensor gives.
    std::uniform_int_distribution<int> grain(-6, 6);
    // Format_RGB32 stores one 32-bit QRgb per pixel, so a scan line can be walked as an array of
    // QRgb; each channel moves by the same amount from -6 to 6, clamped to 0..255.
    for (int row = 0; row < size.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < size.width(); ++col) {
            const int g = grain(random);
            const QRgb c = line[col];
            line[col] = qRgb(std::clamp(qRed(c) + g, 0, 255), std::clamp(qGreen(c) + g, 0, 255),
                             std::clamp(qBlue(c) + g, 0, 255));
        }
    }
    return image;
}

bool writePhoto(const QString& path, QSize size, unsigned seed) {
    try {
        // Any exception, from painting or from the encoder, becomes false.
        saveJpeg(photo(size, seed), path, JpegSettings::withQuality(92));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace sorvan::bench
