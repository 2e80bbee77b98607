#include "platform/imaging/imageops.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace sorvan::imageops {

QImage rotated(const QImage& image, double degrees, const QColor& fill) {
    if (image.isNull() || !std::isfinite(degrees))
        return image;
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    // QTransform turns clockwise on a screen (y grows downwards); the control's angles turn the other way.
    QTransform t;
    t.rotate(-turn);
    if (std::fmod(turn, 90.0) == 0.0)
        return image.transformed(t, Qt::FastTransformation); // exact pixel moves
    const QRectF bounds = t.mapRect(QRectF(image.rect()));
    const QSize size(int(std::ceil(bounds.width() - 1e-6)), int(std::ceil(bounds.height() - 1e-6)));
    QImage result(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    result.fill(fill);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(-turn);
    p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    return result;
}

QImage mirrored(const QImage& image) {
    return image.mirrored(true, false);
}

QImage cropped(const QImage& image, int x, int y, int width, int height) {
    const QRect area = QRect(x, y, width, height).intersected(image.rect());
    if (area.isEmpty())
        return {};
    return image.copy(area);
}

QImage resized(const QImage& image, int width, int height) {
    if (image.isNull() || width < 1 || height < 1)
        return {};
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage withTransparentColour(const QImage& image, const QColor& colour) {
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = colour.rgb() & 0x00FFFFFF;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key)
                line[x] = 0;
    }
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace sorvan::imageops
