/*
 * A button that paints one thumbnail: a raised square with the reduced picture centred in it, or a
 * crossed-out box and its reason when the file is missing or unreadable, and the file name in a
 * band beneath. setPicture, setSelected and setArchiveNote return early when nothing changed, so
 * repeated answers cost no work. describe rebuilds the tooltip and accessible description from the
 * state text and the archive note whenever either changes. setIndex only renames the object, so
 * the object name follows the catalogue position.
 */
#include "catalogue/strip/thumbnailtile.h"

#include "catalogue/filing/names.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace sorvan::catalogue {

namespace {
// Only the two failure states have text; Loading and Ready give an empty string, which describe
// skips and paintEvent never reaches.
QString stateText(ThumbnailState state) {
    switch (state) {
    case ThumbnailState::Missing:
        return QStringLiteral("Arquivo ausente");
    case ThumbnailState::Unreadable:
        return QStringLiteral("Arquivo ilegível");
    case ThumbnailState::Loading:
    case ThumbnailState::Ready:
        break;
    }
    return {};
}
} // namespace

ThumbnailTile::ThumbnailTile(int index, const QString& path, QWidget* parent)
    : QAbstractButton(parent), m_index(index), m_path(path) {
    // Index 3 gives "JvThumbnailT3"; setIndex renames the tile the same way when its position
    // changes.
    setObjectName(QStringLiteral("JvThumbnailT%1").arg(index));
    setText(fileNameOf(path));
    setAccessibleName(text());
    // A new tile is Loading with no note, so its tooltip is just the file name until a failure or
    // a note arrives.
    describe();
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Fixed at 120 x 135 from sizeHint: the picture square plus the title band.
    resize(sizeHint());
}

void ThumbnailTile::setIndex(int index) {
    if (index == m_index)
        return;
    m_index = index;
    setObjectName(QStringLiteral("JvThumbnailT%1").arg(index));
}

void ThumbnailTile::setPicture(ThumbnailState state, const QImage& picture) {
    // A rebuild asks again for every tile; the same picture again costs no repaint.
    if (state == m_state && picture.cacheKey() == m_picture.cacheKey())
        return;
    m_state = state;
    m_picture = picture;
    describe();
    update();
}

void ThumbnailTile::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ThumbnailTile::setArchiveNote(const QString& note) {
    if (note == m_archiveNote)
        return;
    m_archiveNote = note;
    // No update(): the note shows only in the tooltip and accessible description, never in the
    // painting.
    describe();
}

void ThumbnailTile::describe() {
    QStringList notes;
    for (const QString& note : {stateText(m_state), m_archiveNote})
        if (!note.isEmpty())
            notes.append(note);
    setAccessibleDescription(notes.join(QLatin1Char('\n')));
    // For example, a missing file with a note gives three lines: title, "Arquivo ausente", note.
    setToolTip(notes.isEmpty() ? text() : text() + QLatin1Char('\n') + notes.join(QLatin1Char('\n')));
}

void ThumbnailTile::keyPressEvent(QKeyEvent* event) {
    // Space is left to QAbstractButton; Return and Enter go through click(), so they emit clicked
    // just as a mouse click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ThumbnailTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame(0, 0, kSide, kSide);
    // The panel is drawn sunken while the button is held down.
    qDrawWinPanel(&p, frame, palette(), isDown(), &palette().brush(QPalette::Button));
    // A 3-pixel inset keeps the picture inside the panel's border: a 114 x 114 area at (3, 3).
    const QRect area = frame.adjusted(3, 3, -3, -3);
    if (m_state == ThumbnailState::Ready && !m_picture.isNull()) {
        // A 400 x 200 image scales to 114 x 57 and is centred vertically in the area.
        const QSize scaledSize = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), scaledSize);
        target.moveCenter(area.center());
        p.drawImage(target, m_picture);
    } else if (m_state == ThumbnailState::Missing || m_state == ThumbnailState::Unreadable) {
        // A crossed-out frame and the reason: plain to see without the colour.
        p.setPen(QPen(QColor(170, 30, 30), 2));
        // The box is 66 x 62 near the top, leaving the area's bottom 34 pixels for the reason text
        // below it.
        const QRect cross = area.adjusted(24, 12, -24, -40);
        p.drawRect(cross);
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
        p.drawText(area.adjusted(0, area.height() - 34, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, stateText(m_state));
    }
    const QRect titleBand(0, kSide, kSide, kTitleBand);
    // The band starts at y 120 and is 15 pixels tall, below the picture square.
    p.fillRect(titleBand, m_selected ? palette().highlight() : palette().window());
    p.setPen(m_selected ? palette().highlightedText().color() : palette().windowText().color());
    p.drawText(titleBand.adjusted(2, 0, -2, 0), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, titleBand.width() - 4));
    if (m_selected) {
        p.setPen(QPen(palette().highlight(), 2));
        // The selection ring goes around the whole tile, band included.
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().text(), 1, Qt::DotLine));
        // The dotted focus mark sits just inside the picture area.
        p.drawRect(area.adjusted(1, 1, -2, -2));
    }
}

} // namespace sorvan::catalogue
