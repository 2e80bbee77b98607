/*
 * Builds each tool's default style and derives the pen, area brush and hatch spacing that items
 * paint with from one style's fields. defaultsFor starts from the struct's member defaults and
 * changes only the font, plus the back colour and back style for buttons.
 */
#include "platform/annotation/itemstyle.h"

#include "platform/annotation/tools.h"

#include <algorithm>

namespace sorvan {

namespace {
// The size is set in pixels (16), not points, so it does not depend on the screen's dots per inch.
QFont pixelFont(const QString& family, bool bold) {
    QFont f(family);
    f.setPixelSize(16);
    f.setBold(bold);
    return f;
}
} // namespace

ItemStyle ItemStyle::defaultsFor(int kind) {
    ItemStyle s;
    switch (kind) {
    case tool::Text:
        s.font = pixelFont(QStringLiteral("Arial"), true);
        break;
    case tool::Stamp:
        s.font = pixelFont(QStringLiteral("Courier New"), false);
        break;
    case tool::Button:
        s.font = pixelFont(QStringLiteral("Arial"), false);
        s.backColor = QColor(0xC0, 0xC0, 0xC0);
        s.backStyle = backstyle::Opaque;
        break;
    default:
        s.font = pixelFont(QStringLiteral("Arial"), false);
        break;
    }
    return s;
}

QPen ItemStyle::pen() const {
    // A negative width is clamped to 0, which QPen draws as a cosmetic line one pixel wide at
    // every zoom.
    QPen p(penColor, std::max(0, penWidth));
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

QBrush ItemStyle::areaBrush(const QColor& color) const {
    switch (backStyle) {
    case backstyle::Opaque:
        return QBrush(color);
    case backstyle::Translucent: {
        QColor c = color;
        // Half opaque: alpha 128 of 255, whatever alpha the colour had.
        c.setAlpha(128);
        return QBrush(c);
    }
    default:
        // Transparent, and any back style other than 2 or 3, paints no area.
        return Qt::NoBrush;
    }
}

double ItemStyle::hatchSpacing() const {
    // Grows with the pen: width 3 gives 24 image pixels, and width 0 counts as 1, giving 8.
    return 8.0 * std::max(1, penWidth);
}

bool ItemStyle::operator==(const ItemStyle& o) const {
    return penColor == o.penColor && textColor == o.textColor && backColor == o.backColor &&
           fillColor == o.fillColor && penWidth == o.penWidth && backStyle == o.backStyle &&
           hatch == o.hatch && hatchColor == o.hatchColor && font == o.font && rulerSetting == o.rulerSetting;
}

} // namespace sorvan
