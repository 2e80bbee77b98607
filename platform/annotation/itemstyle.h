#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

namespace sorvan {

// How an annotation item looks: the attributes a tool gives its new items. A plain value: the layer
// keeps one per tool as that tool's defaults and copies it into every item the tool makes.
struct ItemStyle {
    QColor penColor = Qt::blue;
    QColor textColor = Qt::black;
    QColor backColor = Qt::white;
    QColor fillColor = QColor(0xC0, 0xC0, 0xC0); // silver
    int penWidth = 1;                            // image pixels; 0 is a one-pixel line at every zoom
    int backStyle = 1;                           // 1 transparent, 2 opaque, 3 translucent
    int hatch = 5999;                            // 5999 none, 6000..6005 line patterns
    QColor hatchColor = Qt::blue;
    QFont font;
    int rulerSetting = 0;

    // The laboratory program's defaults for a tool's items (pens, fonts, back style).
    static ItemStyle defaultsFor(int tool);

    // Outline pen. Width 0 stays a one-pixel line, as the width box allows typing 0.
    QPen pen() const;
    // Paint for an area behind shapes or text in `color` by the back style (none when transparent).
    QBrush areaBrush(const QColor& color) const;
    // Distance between hatching lines, in image pixels.
    double hatchSpacing() const;

    bool operator==(const ItemStyle& other) const;
};

} // namespace sorvan
