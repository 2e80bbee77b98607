/*
 * Supplies the arrow bitmap and its placement values for the objects page. drawArrow paints a
 * filled arrow polygon on a white colour image, then reduces it to one bit per pixel. arrowAngle
 * maps an arrow button's name to its turn in degrees by a linear search of a fixed table.
 * arrowSize divides a bitmap's size according to the size slider's value.
 */
#include "editing/page/arrow.h"

#include <QPainter>
#include <QPolygon>
#include <array>
#include <utility>

namespace sorvan::editing {

QImage drawArrow() {
    constexpr int width = 169, height = 86;
    // The picture is drawn in colour first, because QPainter cannot paint directly onto a one-bit
    // image.
    QImage drawing(width, height, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    {
        QPainter p(&drawing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A wide head on the left and a thinner shaft to the right edge: the head carries more ink,
        // which tells the direction at a glance even on a busy picture.
        const int middle = height / 2, base = 70, shaft = 12;
        // With middle 43 and shaft 12, the tip is at (0,43), the head spans the full height at x
        // 70, and the shaft runs from y 31 to y 55 out to the right edge.
        p.drawPolygon(QPolygon({{0, middle},
                                {base, 0},
                                {base, middle - shaft},
                                {width, middle - shaft},
                                {width, middle + shaft},
                                {base, middle + shaft},
                                {base, height}}));
    }
    // Threshold dithering makes each pixel plain black or white, with no dither pattern.
    return drawing.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
}

std::optional<double> arrowAngle(const QString& button) {
    static const std::array<std::pair<const char*, double>, 8> angles{{{"SBApontador1", 0},
                                                                       {"SBApontador2", 270},
                                                                       {"SBApontador3", 180},
                                                                       {"SBApontador4", 90},
                                                                       {"SBApontador5", 315},
                                                                       {"SBApontador6", 225},
                                                                       {"SBApontador7", 135},
                                                                       {"SBApontador8", 45}}};
    // The search stops at the first exact name match. Any other text gives nothing.
    for (const auto& [name, angle] : angles)
        if (button == QLatin1String(name))
            return angle;
    return std::nullopt;
}

// Integer division truncates, so a 169 x 86 bitmap becomes 42 x 21 at 1 and 84 x 43 at 2. Any
// value other than 1 or 2 keeps the full size.
QSize arrowSize(const QSize& bitmap, int sdTamanho) {
    switch (sdTamanho) {
    case 1:
        return {bitmap.width() / 4, bitmap.height() / 4};
    case 2:
        return {bitmap.width() / 2, bitmap.height() / 2};
    default:
        return bitmap;
    }
}

} // namespace sorvan::editing
