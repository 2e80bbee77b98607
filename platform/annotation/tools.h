#pragma once

#include "platform/annotation/itemstyle.h"

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <map>

// The numbers the annotation layer knows its tools and tool attributes by. The editing page passes
// these numbers (tool buttons, line and fill settings, palette menus), so they are kept as they are.
namespace sorvan {

namespace tool {
constexpr int Selection = 4096; // no drawing tool: select, move, resize
constexpr int Text = 4097;
constexpr int Rectangle = 4098;
constexpr int Ellipse = 4099;
constexpr int Polygon = 4100;  // ends with a double click
constexpr int Polyline = 4101; // ends with a double click
constexpr int Line = 4102;
constexpr int Freehand = 4103;
constexpr int Stamp = 4104;   // a text stamp with the default stamp text
constexpr int Picture = 4105; // a bitmap in a box, mostly placed by the program
constexpr int Button = 4106;
constexpr int Ruler = 4107; // a measuring line that shows its length in pixels
constexpr int First = Text; // first item kind
constexpr int Last = Ruler; // last item kind
} // namespace tool

namespace attribute {
constexpr int PenColor = 1;
constexpr int TextColor = 2;
constexpr int BackColor = 3;
constexpr int FillColor = 4;
constexpr int PenWidth = 5;
constexpr int StampText = 10; // palette command only
constexpr int Font = 11;      // palette command only
constexpr int BackStyle = 16; // 1 transparent, 2 opaque, 3 translucent
constexpr int HatchPattern = 38;
constexpr int HatchColor = 39;
constexpr int ButtonCaption = 256; // palette command only
constexpr int RulerSetting = 2113;
} // namespace attribute

namespace backstyle {
constexpr int Transparent = 1;
constexpr int Opaque = 2;
constexpr int Translucent = 3;
} // namespace backstyle

// Hatching patterns, in the order of the page's "Preencher com linhas" list.
namespace hatch {
constexpr int None = 5999;
constexpr int Horizontal = 6000;
constexpr int Vertical = 6001;
constexpr int DiagonalDown = 6002; // "Diagonal (C-B)": from top left down to bottom right
constexpr int DiagonalUp = 6003;   // "Diagonal (B-C)": from bottom left up to top right
constexpr int Grid = 6004;         // "Quadriculado"
constexpr int Crossed = 6005;      // "Cruzadas": both diagonals
} // namespace hatch

inline bool isItemKind(int kind) {
    return kind >= tool::First && kind <= tool::Last;
}
inline bool isTool(int number) {
    return number == tool::Selection || isItemKind(number);
}
// Kinds whose geometry is a list of points rather than a box.
inline bool usesPoints(int kind) {
    return kind == tool::Polygon || kind == tool::Polyline || kind == tool::Line || kind == tool::Freehand ||
           kind == tool::Ruler;
}

// Which attributes a tool's items carry (and so which headings its palette menu gets).
bool ToolHasAttribute(int tool, int attribute);

// Colours travel as the laboratory program's colour values, 0x00BBGGRR.
QColor fromWindowsColor(qint64 value);
qint64 toWindowsColor(const QColor& color);

// What each tool gives its new items: its attributes (the laboratory program's defaults until the
// program or the user changes them), and the texts of new stamps and buttons.
class ToolDefaults {
public:
    ToolDefaults();

    ItemStyle toolStyle(int tool) const;
    void setToolStyle(int tool, const ItemStyle& style);
    // Sets one attribute of the tool's new items by its number (colours as 0x00BBGGRR). A back style
    // or hatching out of range, and the numbers that are commands (stamp text, font, caption), change
    // nothing.
    void SetToolAttribute(int tool, int attribute, qint64 value);
    const QString& DefaultStampText() const { return m_stampText; }
    void setDefaultStampText(const QString& text) { m_stampText = text; }
    const QString& DefaultButtonText() const { return m_buttonText; }
    void setDefaultButtonText(const QString& text) { m_buttonText = text; }

private:
    std::map<int, ItemStyle> m_styles;
    QString m_stampText;
    QString m_buttonText = QStringLiteral("Botão");
};

} // namespace sorvan
