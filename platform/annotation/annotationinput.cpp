// Mouse and keyboard on the bound view: drawing with the tools, selecting, moving, resizing, and
// editing text in place. Positions arrive in viewport pixels and are turned into image pixels at once.
#include "platform/annotation/annotationlayer.h"

#include "platform/annotation/layeritems.h"
#include "platform/imaging/imageview.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cmath>

namespace sorvan {

namespace {
// Divided by the zoom in itemAt, so the tolerance stays 4 screen pixels at any zoom; at zoom 2 it
// is 2 image pixels.
constexpr double kHitSlack = 4.0; // viewport pixels around thin lines
// Compared with image sizes times the zoom: at zoom 0.5, a 5-image-pixel drag is 2.5 screen pixels
// and counts as a click.
constexpr double kMinDrag = 3.0;  // viewport pixels: shorter drags are clicks
// Half-width of the square grab area around a handle: a press within 5 viewport pixels of its
// centre, both horizontally and vertically, grabs it.
constexpr double kHandleSlack = 5.0;
// Caps the scroll for each move: a mouse 100 pixels past the right edge scrolls 40, and one 10
// pixels past scrolls 10.
constexpr int kScrollStep = 40; // viewport pixels, most a drag past the edge scrolls per move   // viewport
                                // pixels around a handle's centre
const QSizeF kDefaultTextBox(200, 40); // image pixels, for a text placed by a click
const QSizeF kDefaultButton(100, 32);

// Kinds whose text a double click with the selection tool opens for editing.
bool hasEditableText(int kind) {
    return kind == tool::Text || kind == tool::Stamp || kind == tool::Button;
}
} // namespace

// Watches three objects: the text editor for its keys and focus loss, the view for keys, and the
// view's viewport for the mouse. Returning true consumes the event.
bool AnnotationLayer::eventFilter(QObject* watched, QEvent* event) {
    if (!m_view || !m_root)
        return false;
    if (watched == m_editor) {
        // Escape discards the edit and Ctrl+Enter keeps it; a plain Enter stays a line break
        // inside the editor.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                cancelTextEditing();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                finishTextEditing();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to a popup or to another window keeps the editor open; any other loss,
            // such as a click elsewhere or Tab, keeps the text.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                finishTextEditing();
        }
        return false;
    }
    if (watched == m_view) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && m_gesture != Gesture::None)
            cancelGesture(); // the key still reaches the page, which returns to the selection tool
        // Arrow keys move the selection only when no gesture is running; other keys pass on to the
        // view.
        return m_interactive && m_gesture == Gesture::None && nudgeSelection(key);
    }
    // The mouse is left to the view when the layer is not interactive or is hidden, when the view
    // has taken the mouse itself, or when there is no image.
    if (watched != m_view->viewport() || !m_interactive || !m_visible || m_view->ownsMouse() ||
        !m_view->hasImage())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return mouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::ContextMenu:
        // With a drawing tool the right press already opened the palette menu, so the context menu
        // event is consumed; with the selection tool it passes on.
        return m_tool != tool::Selection; // the menu opened on the press already
    default:
        return false;
    }
}

bool AnnotationLayer::nudgeSelection(const QKeyEvent* key) {
    // Arrow keys move the selected items by one image pixel, ten with Shift.
    const double step = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
    QPointF offset;
    switch (key->key()) {
    case Qt::Key_Left:
        offset = {-step, 0};
        break;
    case Qt::Key_Right:
        offset = {step, 0};
        break;
    case Qt::Key_Up:
        offset = {0, -step};
        break;
    case Qt::Key_Down:
        offset = {0, step};
        break;
    default:
        return false;
    }
    // Returns true only if something moved, so with only fixed items selected the key still
    // reaches the view.
    bool moved = false;
    for (AnnotationItem* i : selectedItems())
        if (i->userMovable()) {
            i->translate(offset);
            moved = true;
        }
    if (moved) {
        refreshOverlay();
        emit itemsChanged();
    }
    return moved;
}

// Searches from the last item to the first, so where items overlap, the one found is the latest in
// annotationItems' order.
AnnotationItem* AnnotationLayer::itemAt(const QPointF& imagePos) const {
    const auto all = annotationItems();
    const double tolerance = kHitSlack / zoom();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->hits(imagePos, tolerance))
            return *it;
    return nullptr;
}

// Tests the eight handles of each movable selected item in viewport pixels, so the grab area does
// not change with zoom. The first match is returned with its owner; on -1, *owner is left
// untouched.
int AnnotationLayer::handleAt(const QPointF& viewportPos, AnnotationItem** owner) const {
    const auto selected = selectedItems();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (!(*it)->userMovable())
            continue;
        for (int i = 0; i < 8; ++i) {
            const QPointF p = m_view->mapToView(SelectionOverlay::handlePoint((*it)->frame(), i));
            if (std::abs(p.x() - viewportPos.x()) <= kHandleSlack &&
                std::abs(p.y() - viewportPos.y()) <= kHandleSlack) {
                *owner = *it;
                return i;
            }
        }
    }
    return -1;
}

bool AnnotationLayer::mousePress(QMouseEvent* event) {
    const QPointF at = m_view->mapToImage(event->position());
    if (m_editor) {
        finishTextEditing(); // a press beside the editor ends the editing, and only that
        return true;
    }
    // A right press with a drawing tool ends any polyline in progress, dropping its moving corner,
    // then opens the tool's palette; with the selection tool it goes to the view.
    if (event->button() == Qt::RightButton) {
        if (m_tool == tool::Selection)
            return false;
        if (m_gesture == Gesture::Polyline)
            finishPolyline();
        showPaletteMenu(m_tool, event->globalPosition().toPoint());
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // The view takes focus, so its arrow keys and Escape come through this filter.
    m_view->setFocus(Qt::MouseFocusReason);
    m_last = at;
    m_anchor = at;

    if (m_tool != tool::Selection) {
        if (m_gesture == Gesture::Polyline) {
            QPolygonF points = m_drawn->data().points;
            points.back() = at;
            points << at; // the next corner follows the mouse
            m_drawn->setPoints(points);
            return true;
        }
        startDrawing(at);
        return true;
    }

    AnnotationItem* owner = nullptr;
    // Handles are tested before items, so a handle lying over another item still resizes.
    const int handle = handleAt(event->position(), &owner);
    if (handle >= 0) {
        m_gesture = Gesture::Resizing;
        m_handle = handle;
        m_drawn = owner;
        m_startFrame = owner->frame();
        return true;
    }
    // Shift or Ctrl toggles the item that was hit. A plain press on an unselected item makes it
    // the only selection, and one on a selected item keeps the whole selection so it drags
    // together.
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    AnnotationItem* hit = itemAt(at);
    if (hit) {
        if (adding) {
            hit->setSelected(!hit->isSelected());
        } else if (!hit->isSelected()) {
            m_view->scene()->clearSelection();
            hit->setSelected(true);
        }
        // When a toggle leaves the item unselected there is no gesture, so the drag that follows
        // moves nothing.
        m_gesture = hit->isSelected() ? Gesture::Moving : Gesture::None;
        return true;
    }
    // A press on empty space starts a rubber band; without a modifier it clears the selection
    // first, and with one the band adds to it.
    if (!adding)
        m_view->scene()->clearSelection();
    m_gesture = Gesture::RubberBand;
    m_anchor = at;
    m_rubber = QRectF(at, at);
    refreshOverlay();
    return true;
}

void AnnotationLayer::startDrawing(const QPointF& at) {
    ItemData d;
    d.kind = m_tool;
    d.style = toolStyle(m_tool);
    m_anchor = at;
    if (m_tool == tool::Text) {
        // A click on a text with the text tool edits that text rather than starting another.
        if (AnnotationItem* hit = itemAt(at); hit && hit->kind() == tool::Text) {
            editText(hit, false);
            return;
        }
    }
    switch (m_tool) {
    // A stamp is placed at once, with no drag; when no stamp text is set, the editor opens so the
    // user can type one. m_drawn is cleared because no gesture follows.
    case tool::Stamp:
        d.text = m_stampText;
        d.rect = StampAnnotation::boxFor(m_stampText, d.style, at);
        m_drawn = addItem(std::move(d));
        if (m_stampText.isEmpty())
            editText(m_drawn, true);
        m_drawn = nullptr;
        emit itemsChanged();
        return;
    case tool::Polygon:
    case tool::Polyline:
        // Two points: the fixed first corner and one that follows the mouse.
        d.points = QPolygonF({at, at});
        m_gesture = Gesture::Polyline;
        break;
    case tool::Freehand:
        d.points = QPolygonF({at});
        m_gesture = Gesture::Drawing;
        break;
    case tool::Line:
    case tool::Ruler:
        d.points = QPolygonF({at, at});
        m_gesture = Gesture::Drawing;
        break;
    default: // box kinds
        if (m_tool == tool::Button)
            d.text = m_buttonText;
        d.rect = QRectF(at, at);
        m_gesture = Gesture::Drawing;
        break;
    }
    // The item exists from the press onward and grows with the drag; finishDrawing or
    // cancelGesture then decides whether it stays.
    m_drawn = addItem(std::move(d));
}

bool AnnotationLayer::mouseMove(QMouseEvent* event) {
    // Autoscrolls only during a gesture and only for real moves; mouseRelease passes its release
    // event here, and that must not scroll.
    if (m_gesture != Gesture::None && event->type() == QEvent::MouseMove)
        scrollTowards(event->position());
    const QPointF at = m_view->mapToImage(event->position());
    switch (m_gesture) {
    case Gesture::Drawing: {
        if (!m_drawn)
            return true;
        if (m_drawn->kind() == tool::Freehand) {
            QPolygonF points = m_drawn->data().points;
            // Freehand points less than one screen pixel apart are dropped: at zoom 4, a new point
            // needs 0.25 image pixels of travel.
            if (QLineF(points.back(), at).length() * zoom() >= 1.0)
                m_drawn->setPoints(points << at);
        } else if (usesPoints(m_drawn->kind())) {
            m_drawn->setPoints(QPolygonF({m_anchor, at}));
        } else {
            // Normalised so a drag up or to the left still gives a positive width and height.
            m_drawn->setFrame(QRectF(m_anchor, at).normalized());
        }
        return true;
    }
    case Gesture::Polyline: {
        QPolygonF points = m_drawn->data().points;
        points.back() = at;
        m_drawn->setPoints(points);
        return true;
    }
    case Gesture::Moving: {
        // Each move shifts the selection by the mouse travel since the previous event, not since
        // the press.
        const QPointF delta = at - m_last;
        m_last = at;
        for (AnnotationItem* i : selectedItems())
            if (i->userMovable())
                i->translate(delta);
        refreshOverlay();
        return true;
    }
    case Gesture::Resizing:
        if (m_drawn)
            m_drawn->setFrame(SelectionOverlay::dragHandle(m_startFrame, m_handle, at));
        refreshOverlay();
        return true;
    case Gesture::RubberBand:
        m_rubber = QRectF(m_anchor, at).normalized();
        refreshOverlay();
        return true;
    case Gesture::None:
        // With a drawing tool hovering is consumed; with the selection tool it passes to the view.
        return m_tool != tool::Selection;
    }
    return false;
}

bool AnnotationLayer::mouseRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return m_tool != tool::Selection;
    const QPointF at = m_view->mapToImage(event->position());
    switch (m_gesture) {
    case Gesture::Drawing:
        // The release position is applied as a last move before the shape is judged.
        mouseMove(event);
        finishDrawing();
        return true;
    case Gesture::Polyline:
        return true; // corners are added on presses; a double click ends the line
    case Gesture::Moving:
        // m_anchor is the press point, so only a drag that ended elsewhere counts as a change.
        if (at != m_anchor)
            emit itemsChanged();
        m_gesture = Gesture::None;
        return true;
    case Gesture::Resizing:
        m_gesture = Gesture::None;
        m_drawn = nullptr;
        emit itemsChanged();
        return true;
    case Gesture::RubberBand: {
        const QRectF band = QRectF(m_anchor, at).normalized();
        m_gesture = Gesture::None;
        // A band under kMinDrag in both directions is a click on empty space and selects nothing;
        // otherwise every item whose frame meets the band joins the selection.
        if (band.width() * zoom() >= kMinDrag || band.height() * zoom() >= kMinDrag)
            for (AnnotationItem* i : annotationItems())
                if (band.intersects(i->frame()) || band.contains(i->frame()))
                    i->setSelected(true);
        refreshOverlay();
        return true;
    }
    case Gesture::None:
        return m_tool != tool::Selection;
    }
    return false;
}

void AnnotationLayer::finishDrawing() {
    AnnotationItem* drawn = m_drawn;
    m_drawn = nullptr;
    m_gesture = Gesture::None;
    if (!drawn)
        return;
    const QRectF frame = drawn->frame();
    // Tiny means under 3 screen pixels both ways; at zoom 1 a 2x2 image-pixel frame is tiny.
    const bool tiny = frame.width() * zoom() < kMinDrag && frame.height() * zoom() < kMinDrag;
    const int kind = drawn->kind();
    if (tiny) {
        // A click with the text or button tool makes a default-sized box at the press point. Other
        // tiny shapes are removed, except a freehand stroke with at least two points.
        if (kind == tool::Text || kind == tool::Button) {
            drawn->setFrame(QRectF(m_anchor, kind == tool::Text ? kDefaultTextBox : kDefaultButton));
        } else if (kind != tool::Freehand || drawn->data().points.size() < 2) {
            removeItem(drawn);
            return;
        }
    }
    // A new text opens its editor at once; if it closes empty, closeEditor removes the item.
    if (kind == tool::Text)
        editText(drawn, true);
    emit itemsChanged();
}

void AnnotationLayer::finishPolyline(const QPointF* finalCorner) {
    AnnotationItem* drawn = m_drawn;
    m_drawn = nullptr;
    m_gesture = Gesture::None;
    if (!drawn)
        return;
    // The last corner follows the mouse: a double click puts it at the final corner (its first press
    // may already have put one there, which the check below drops); otherwise it is not a corner.
    QPolygonF points = drawn->data().points;
    if (finalCorner)
        points.back() = *finalCorner;
    else
        points.removeLast();
    // Trailing corners within one screen pixel of the corner before them are dropped, such as the
    // duplicate a double click leaves.
    while (points.size() >= 2 &&
           QLineF(points[points.size() - 1], points[points.size() - 2]).length() * zoom() < 1.0)
        points.removeLast();
    // A polygon needs three points and a polyline two; with fewer, the item is removed.
    const qsizetype needed = drawn->kind() == tool::Polygon ? 3 : 2;
    if (points.size() < needed) {
        removeItem(drawn);
        return;
    }
    drawn->setPoints(points);
    emit itemsChanged();
}

bool AnnotationLayer::mouseDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return m_tool != tool::Selection;
    if (m_gesture == Gesture::Polyline) {
        const QPointF at = m_view->mapToImage(event->position());
        finishPolyline(&at);
        return true;
    }
    // A double click during any other gesture is consumed and does nothing.
    if (m_gesture != Gesture::None)
        return true;
    AnnotationItem* hit = itemAt(m_view->mapToImage(event->position()));
    if (m_tool == tool::Selection && hit && hasEditableText(hit->kind())) {
        editText(hit, false);
        return true;
    }
    return m_tool != tool::Selection;
}

void AnnotationLayer::scrollTowards(const QPointF& viewportPos) {
    // Dragging past the window's edge brings more of a large picture into view, a step per move.
    const QRect port = m_view->viewport()->rect();
    auto overshoot = [](double pos, int low, int high) {
        // Distance past the edge, negative before the low edge and capped at kScrollStep on either
        // side; 0 inside the viewport.
        if (pos < low)
            return -std::min(kScrollStep, int(low - pos));
        if (pos > high)
            return std::min(kScrollStep, int(pos - high));
        return 0;
    };
    const int dx = overshoot(viewportPos.x(), port.left(), port.right());
    const int dy = overshoot(viewportPos.y(), port.top(), port.bottom());
    if (dx)
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() + dx);
    if (dy)
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + dy);
}

void AnnotationLayer::cancelGesture() {
    // Only a drawing gesture owns an unfinished item to remove; for a move or resize, m_drawn is
    // simply forgotten.
    if (m_gesture == Gesture::Drawing || m_gesture == Gesture::Polyline) {
        if (m_drawn)
            removeItem(m_drawn);
    }
    m_drawn = nullptr;
    if (m_gesture == Gesture::RubberBand)
        refreshOverlay();
    m_gesture = Gesture::None;
}

// --- text in place -------------------------------------------------------------------------------------

void AnnotationLayer::editText(AnnotationItem* target, bool isNew) {
    // Keeps the text of any edit already open before starting this one.
    closeEditor(true);
    if (!m_view || !target)
        return;
    // The item is tracked by id, so the text lambda, placeEditor and closeEditor notice when it is
    // gone, because item then returns null.
    m_editedId = target->id();
    m_editedIsNew = isNew;
    // Kept so that a cancelled stamp edit can restore the text the stamp showed before.
    m_editedOriginal = target->data().text;
    auto* editor = new QPlainTextEdit(m_view->viewport());
    editor->setObjectName(QStringLiteral("annotationTextEditor"));
    editor->setAccessibleName(QStringLiteral("Texto da anotação"));
    editor->setPlainText(target->data().text);
    editor->setFrameShape(QFrame::Box);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,220); }"));
    // The layer sees the editor's keys and focus loss through eventFilter.
    editor->installEventFilter(this);
    m_editor = editor;
    placeEditor();
    editor->show();
    editor->setFocus();
    editor->selectAll();
    // Reacting to the editor's own events.
    connect(editor, &QPlainTextEdit::textChanged, this, [this] {
        // A stamp resizes to fit its text while the user types, and the editor follows the new
        // box; other kinds change only when the edit ends.
        if (AnnotationItem* edited = item(m_editedId); edited && edited->kind() == tool::Stamp && m_editor) {
            const QString text = m_editor->toPlainText();
            edited->setText(text);
            edited->setFrame(StampAnnotation::boxFor(text, edited->data().style, edited->frame().topLeft()));
            placeEditor();
        }
    });
    target->update();
}

void AnnotationLayer::placeEditor() {
    if (!m_editor || !m_view)
        return;
    const AnnotationItem* edited = item(m_editedId);
    if (!edited) {
        closeEditor(false);
        return;
    }
    const QRect box = m_view->mapToView(edited->frame()).toAlignedRect();
    // Covers the item's frame in viewport pixels, at least 60x24.
    m_editor->setGeometry(QRect(box.topLeft(), box.size().expandedTo(QSize(60, 24))));
    QFont font = edited->data().style.font;
    // Scales the font with the zoom: a 10-pixel font at zoom 1.5 shows at 15, a font with no pixel
    // size counts as 12, and the result is never below 6.
    font.setPixelSize(
        std::max(6, int(std::lround(font.pixelSize() > 0 ? font.pixelSize() * zoom() : 12 * zoom()))));
    m_editor->setFont(font);
}

void AnnotationLayer::finishTextEditing() {
    closeEditor(true);
}

void AnnotationLayer::cancelTextEditing() {
    closeEditor(false);
}

void AnnotationLayer::closeEditor(bool keep) {
    if (!m_editor)
        return;
    QPlainTextEdit* editor = m_editor;
    // Clearing m_editor and removing the filter first keeps the focus loss caused by hiding the
    // editor from re-entering here.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    disconnect(editor, nullptr, this, nullptr);
    const QString text = editor->toPlainText();
    editor->hide();
    // Deleted later, since this can run from inside the editor's own event handling.
    editor->deleteLater();
    AnnotationItem* edited = item(m_editedId);
    if (!edited)
        return;
    if (!keep && edited->kind() == tool::Stamp) {
        edited->setText(m_editedOriginal); // the stamp followed the typing; take it back
        edited->setFrame(
            StampAnnotation::boxFor(m_editedOriginal, edited->data().style, edited->frame().topLeft()));
    }
    if (keep) {
        edited->setText(text);
        if (edited->kind() == tool::Stamp)
            edited->setFrame(StampAnnotation::boxFor(text, edited->data().style, edited->frame().topLeft()));
    }
    // An emptied text or stamp is removed when the edit is kept, and also when it is cancelled if
    // the item was new; a button may keep an empty text.
    if (edited->data().text.isEmpty() && edited->kind() != tool::Button && (keep || m_editedIsNew))
        removeItem(edited); // an empty text or stamp is no annotation
    emit itemsChanged();
    // Focus returns to the view, so the arrow keys move the selection again.
    if (m_view)
        m_view->setFocus();
}

} // namespace sorvan
