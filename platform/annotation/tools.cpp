#include "platform/annotation/tools.h"

#include <algorithm>
#include <initializer_list>

namespace sorvan {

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

QColor fromWindowsColor(qint64 value) {
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint64 toWindowsColor(const QColor& color) {
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

} // namespace sorvan
