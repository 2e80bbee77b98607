/*
 * Answers which attributes each item kind carries, converts colours between 0x00BBGGRR integers
 * and QColor, and holds one default style per item kind, filled from ItemStyle::defaultsFor and
 * changed one attribute at a time by number.
 */
#include "platform/annotation/tools.h"

#include <algorithm>
#include <initializer_list>

namespace sorvan {

// Selection, unknown numbers and the command attributes, such as stamp text and button caption,
// are never listed, so they give false.
bool ToolHasAttribute(int kind, int attr) {
    using namespace attribute;
    auto in = [attr](std::initializer_list<int> list) {
        return std::find(list.begin(), list.end(), attr) != list.end();
    };
    switch (kind) {
    case tool::Rectangle:
    case tool::Ellipse:
    case tool::Polygon:
        return in({PenColor, FillColor, PenWidth, BackStyle, HatchPattern, HatchColor});
    case tool::Polyline:
    case tool::Line:
    case tool::Freehand:
        return in({PenColor, PenWidth});
    case tool::Text:
    case tool::Stamp:
        return in({PenColor, TextColor, BackColor, PenWidth, BackStyle, Font});
    case tool::Picture:
        return in({PenColor, PenWidth});
    case tool::Button:
        return in({TextColor, BackColor, Font});
    case tool::Ruler:
        return in({PenColor, PenWidth, Font, RulerSetting});
    default:
        return false;
    }
}

// Only the low three bytes count: 0x123456 gives red 0x56, green 0x34, blue 0x12.
QColor fromWindowsColor(qint64 value) {
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Alpha is dropped, so the result always lies in 0 to 0xFFFFFF.
qint64 toWindowsColor(const QColor& color) {
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

ToolDefaults::ToolDefaults() {
    for (int t = tool::First; t <= tool::Last; ++t)
        m_styles[t] = ItemStyle::defaultsFor(t);
}

ItemStyle ToolDefaults::toolStyle(int tool) const {
    const auto it = m_styles.find(tool);
    // Numbers without an entry, such as Selection, get the plain defaults instead of an inserted
    // entry.
    return it != m_styles.end() ? it->second : ItemStyle::defaultsFor(tool);
}

void ToolDefaults::setToolStyle(int tool, const ItemStyle& style) {
    if (isItemKind(tool))
        m_styles[tool] = style;
}

void ToolDefaults::SetToolAttribute(int tool, int attr, qint64 value) {
    if (!isItemKind(tool))
        return;
    // The constructor filled every item kind, so this finds an existing entry.
    ItemStyle& s = m_styles[tool];
    switch (attr) {
    case attribute::PenColor:
        s.penColor = fromWindowsColor(value);
        break;
    case attribute::TextColor:
        s.textColor = fromWindowsColor(value);
        break;
    case attribute::BackColor:
        s.backColor = fromWindowsColor(value);
        break;
    case attribute::FillColor:
        s.fillColor = fromWindowsColor(value);
        break;
    case attribute::PenWidth:
        // Out-of-range widths are clamped, for example -5 to 0 and 5000 to 1000.
        s.penWidth = int(std::clamp<qint64>(value, 0, 1000));
        break;
    case attribute::BackStyle:
        if (value >= backstyle::Transparent && value <= backstyle::Translucent)
            s.backStyle = int(value);
        break;
    case attribute::HatchPattern:
        if (value >= hatch::None && value <= hatch::Crossed)
            s.hatch = int(value);
        break;
    case attribute::HatchColor:
        s.hatchColor = fromWindowsColor(value);
        break;
    case attribute::RulerSetting:
        // Stored without any range check.
        s.rulerSetting = int(value);
        break;
    default:
        break; // stamp text, font and caption are commands, not values
    }
}

} // namespace sorvan
