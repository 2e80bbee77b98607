/*
 * Implements the geometry operations on 32-bit pictures. The mirror and quarter turns that reuse a
 * buffer split their rows into bands of 64, which run in parallel through QtConcurrent and write
 * into a target that prepare() sizes and formats. Free turns, crops, resizes and the
 * transparent-colour key return new images built with QImage and QPainter. prepare() and rotated()
 * copy the source's dots-per-metre to their results, so the picture's scale survives. The Into
 * functions only read the source, so a caller may pass its previous result buffer as the target.
 */
#include "platform/imaging/imageops.h"

#include <QPainter>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace sorvan::imageops {

namespace {

// Splits rows 0..count into bands of 64 and runs work(first, end) on each in Qt's global thread
// pool, returning only when every band is done. For example, a count of 150 gives [0,64), [64,128)
// and [128,150). Bands write disjoint rows, so they need no locking.
template <typename Work> void inBands(int count, Work work) {
    constexpr int kBand = 64;
    std::vector<int> starts;
    for (int i = 0; i < count; i += kBand)
        starts.push_back(i);
    QtConcurrent::blockingMap(starts, [&](int start) { work(start, std::min(count, start + kBand)); });
}

// 32-bit pixels of `image` (converted when needed) and a `target` of `size` in that format.
QImage prepare(const QImage& image, const QSize& size, QImage& target) {
    // Alpha decides the format: a picture with alpha becomes premultiplied ARGB32 and any other
    // becomes RGB32, so every pixel can be handled as one QRgb.
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Reallocates unless the target already matches and no other QImage holds it. Writing through
    // bits() of a shared target would copy it anyway, while a matching unshared buffer spares a
    // large allocation.
    if (target.size() != size || target.format() != format || !target.isDetached())
        target = QImage(size, format);
    target.setDotsPerMeterX(image.dotsPerMeterX());
    target.setDotsPerMeterY(image.dotsPerMeterY());
    // The source is a converted copy only when the formats differ; otherwise it shares the
    // caller's pixels and is only read.
    return image.format() == format ? image : image.convertToFormat(format);
}

} // namespace

void mirroredInto(const QImage& image, QImage& target) {
    if (image.isNull()) {
        target = QImage();
        return;
    }
    const QImage source = prepare(image, image.size(), target);
    const int w = source.width();
    // bits() is taken once, before the parallel work, so no band can trigger a detach; each band
    // then writes only its own rows.
    uchar* to = target.bits();
    const qsizetype stride = target.bytesPerLine();
    inBands(source.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            auto* d = reinterpret_cast<QRgb*>(to + stride * y);
            // Each row is copied reversed: in a 100-pixel row, x 0 lands at 99 and x 99 lands at
            // 0.
            for (int x = 0; x < w; ++x)
                d[w - 1 - x] = s[x];
        }
    });
}

bool mirrorInPlace(QImage& image) {
    // A shared image would be copied on its first write, so it is refused here, and only 32-bit
    // rows can be reversed as QRgb values.
    if (image.isNull() || !image.isDetached() || image.depth() != 32)
        return false;
    const int w = image.width();
    uchar* bits = image.bits(); // detached already: no copy
    const qsizetype stride = image.bytesPerLine();
    inBands(image.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + stride * y);
            std::reverse(line, line + w);
        }
    });
    return true;
}

void quarterTurnedInto(const QImage& image, bool clockwise, QImage& target) {
    if (image.isNull()) {
        target = QImage();
        return;
    }
    // The target has width and height swapped: a 400x300 picture gives a 300x400 target.
    const QImage source = prepare(image, image.size().transposed(), target);
    const int w = source.width(), h = source.height();
    uchar* to = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const uchar* from = source.constBits();
    const qsizetype fromStride = source.bytesPerLine();
    // Bands of target rows (source columns), read in small tiles of source rows to stay in cache.
    inBands(w, [&](int first, int end) {
        constexpr int kTile = 32;
        for (int y0 = 0; y0 < h; y0 += kTile) {
            const int y1 = std::min(h, y0 + kTile);
            for (int x = first; x < end; ++x) {
                // Clockwise: source (x, y) lands at (h - 1 - y, x); counter-clockwise at (y, w - 1 - x).
                auto* d = reinterpret_cast<QRgb*>(to + stride * (clockwise ? x : w - 1 - x));
                // Worked case with w 400, h 300, clockwise: source (10, 0) is written to target
                // row 10 at column 299.
                for (int y = y0; y < y1; ++y)
                    d[clockwise ? h - 1 - y : y] = reinterpret_cast<const QRgb*>(from + fromStride * y)[x];
            }
        }
    });
}

QImage rotated(const QImage& image, double degrees, const QColor& fill) {
    if (image.isNull() || !std::isfinite(degrees))
        return image;
    // fmod keeps the sign of its argument, so -90 gives -90, which becomes 270; 450 gives 90.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    // QTransform turns clockwise on a screen (y grows downwards); the control's angles turn the other way.
    QTransform t;
    t.rotate(-turn);
    // Multiples of 90 use Qt's exact pixel transform: no smoothing, and no uncovered corners that
    // would need the fill.
    if (std::fmod(turn, 90.0) == 0.0)
        return image.transformed(t, Qt::FastTransformation); // exact pixel moves
    const QRectF bounds = t.mapRect(QRectF(image.rect()));
    // The small epsilon stops rounding noise in the mapped bounds from adding a pixel: 141.0000001
    // stays 141 instead of becoming 142.
    const QSize size(int(std::ceil(bounds.width() - 1e-6)), int(std::ceil(bounds.height() - 1e-6)));
    QImage result(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    // The fill must come before painting, because the corners that the turned picture leaves
    // uncovered keep this colour.
    result.fill(fill);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Turning about the centre of both canvases keeps the turned picture centred in the enlarged
    // one.
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(-turn);
    p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    return result;
}

QImage mirrored(const QImage& image) {
    return image.mirrored(true, false);
}

QImage cropped(const QImage& image, int x, int y, int width, int height) {
    // The area is clipped first: (-10, -10, 50, 50) on a 100x100 picture copies the 40x40 top-left
    // corner.
    const QRect area = QRect(x, y, width, height).intersected(image.rect());
    if (area.isEmpty())
        return {};
    return image.copy(area);
}

QImage resized(const QImage& image, int width, int height) {
    if (image.isNull() || width < 1 || height < 1)
        return {};
    // IgnoreAspectRatio takes width and height exactly as given, so the picture's proportion may
    // change.
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage withTransparentColour(const QImage& image, const QColor& colour) {
    if (image.isNull())
        return image;
    // Unpremultiplied ARGB32 keeps the stored RGB values, so the comparison is exact;
    // premultiplying is done only at the end.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a pixel of the key colour matches whatever its alpha.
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
