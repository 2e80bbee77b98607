/*
 * Builds the two kinds of label the forms use. caption changes only the palette's WindowText
 * colour, so the label keeps its parent's font and style, while navigationHeader sets a whole
 * style sheet whose size-dependent part is chosen by HeaderSize.
 */
#include "platform/widgets/captions.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace sorvan {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x44, 0x54, 0x6a));
    label->setPalette(palette);
    return label;
}

QLabel* navigationHeader(const QString& text, QWidget* parent, HeaderSize size) {
    auto* header = new QLabel(text, parent);
    // Window adds a 13pt font and one more pixel of vertical padding; Pane keeps the inherited
    // font size.
    header->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a6ea5, stop:1 #24507f); "
                       "color: white; font-weight: bold; ") +
        (size == HeaderSize::Window ? QStringLiteral("font-size: 13pt; padding: 6px 8px;")
                                    : QStringLiteral("padding: 5px 8px;")));
    return header;
}

} // namespace sorvan
