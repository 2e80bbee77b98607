/*
 * Draws the selection marks and runs the selection tool's gestures: a press picks a handle to
 * resize, an item to move, or empty space for a rubber band, and move and release carry that
 * gesture to its end. Press, move and release must come in that order; m_gesture holds what press
 * started and release sets it back to None. Items change in place during a gesture and the changed
 * callback runs once at its end, or once per arrow-key nudge. Handles are hit in viewport pixels,
 * while items are moved and resized in image pixels.
 */
#include "platform/annotation/selectioncontroller.h"

#include "platform/annotation/itemstore.h"
#include "platform/annotation/layeritems.h"
#include "platform/imaging/imageview.h"

#include <QKeyEvent>
#include <cmath>

namespace sorvan {

namespace {
// Half the side of the overlay's bounding square, large enough to hold marks anywhere without
// recomputing bounds.
constexpr double kBigRect = 1e6;
constexpr double kHitSlack = 4.0;    // viewport pixels around thin lines
constexpr double kMinDrag = 3.0;     // viewport pixels: shorter drags are clicks
constexpr double kHandleSlack = 5.0; // viewport pixels around a handle's centre

double zoomOf(const ImageView& view) {
    return std::max(1e-6, view.zoomFactor());
}
} // namespace

// --- selection marks -----------------------------------------------------------------------------------

SelectionOverlay::SelectionOverlay(const ItemStore& store) : m_store(store) {
    // A very high z keeps the marks above the items they share the root with.
    setZValue(1e12);
    // The marks take no clicks, so presses reach the items and the view.
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF SelectionOverlay::boundingRect() const {
    return QRectF(-kBigRect, -kBigRect, 2 * kBigRect, 2 * kBigRect);
}

void SelectionOverlay::setRubberBand(const std::optional<QRectF>& band) {
    m_rubber = band;
    // Repaints, so a previous band is erased.
    update();
}

QPointF SelectionOverlay::handlePoint(const QRectF& f, int index) {
    switch (index) {
    case 0:
        return f.topLeft();
    case 1:
        return {f.center().x(), f.top()};
    case 2:
        return f.topRight();
    case 3:
        return {f.right(), f.center().y()};
    case 4:
        return f.bottomRight();
    case 5:
        return {f.center().x(), f.bottom()};
    case 6:
        return f.bottomLeft();
    default:
        // Index 7, and any index outside 0..6, is the middle of the left edge.
        return {f.left(), f.center().y()};
    }
}

QRectF SelectionOverlay::dragHandle(const QRectF& f, int index, const QPointF& to) {
    double l = f.left(), t = f.top(), r = f.right(), b = f.bottom();
    // Frame (0,0)-(10,10) with handle 7 dragged to x 15: l becomes 15 and r stays 10, and
    // normalized turns it into 10..15, the frame turned over.
    if (index == 0 || index == 6 || index == 7)
        l = to.x();
    if (index == 2 || index == 3 || index == 4)
        r = to.x();
    if (index == 0 || index == 1 || index == 2)
        t = to.y();
    if (index == 4 || index == 5 || index == 6)
        b = to.y();
    return QRectF(QPointF(l, t), QPointF(r, b)).normalized();
}

void SelectionOverlay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // m11 is the painter's horizontal scale; dividing by it keeps handles 7 viewport pixels wide,
    // e.g. 3.5 image pixels at zoom 2. A non-positive scale falls back to 1.
    const double scale = painter->worldTransform().m11() > 0 ? painter->worldTransform().m11() : 1.0;
    const double half = kHandleSize / scale / 2;
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (AnnotationItem* item : m_store.selected()) {
        const QRectF frame = item->frame();
        painter->setBrush(Qt::NoBrush);
        // Width 0 is a cosmetic pen, one screen pixel at any zoom.
        painter->setPen(QPen(QColor(0, 0, 0), 0, Qt::DashLine));
        painter->drawRect(frame);
        // Items the user cannot move get the frame but no handles, and handleAt skips them too, so
        // they cannot be resized.
        if (!item->userMovable())
            continue;
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::white);
        for (int i = 0; i < 8; ++i) {
            const QPointF p = handlePoint(frame, i);
            painter->drawRect(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half));
        }
    }
    if (m_rubber) {
        painter->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
        painter->setBrush(QColor(0, 90, 200, 40));
        painter->drawRect(*m_rubber);
    }
}

// --- gestures ------------------------------------------------------------------------------------------

SelectionController::SelectionController(ItemStore& store, std::function<void()> changed)
    : m_store(store), m_changed(std::move(changed)) {}

int SelectionController::handleAt(const ImageView& view, const QPointF& viewportPos, int* ownerId) const {
    const auto selected = m_store.selected();
    // Searched from the end of the selected list, so where handles overlap the later item's handle
    // wins.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (!(*it)->userMovable())
            continue;
        for (int i = 0; i < 8; ++i) {
            const QPointF p = view.mapToView(SelectionOverlay::handlePoint((*it)->frame(), i));
            // A square hit test: within 5 viewport pixels of the handle's centre on both axes.
            if (std::abs(p.x() - viewportPos.x()) <= kHandleSlack &&
                std::abs(p.y() - viewportPos.y()) <= kHandleSlack) {
                *ownerId = (*it)->id();
                return i;
            }
        }
    }
    return -1;
}

bool SelectionController::press(const ImageView& view, const QPointF& viewportPos,
                                Qt::KeyboardModifiers modifiers) {
    const QPointF at = view.mapToImage(viewportPos);
    m_last = at;
    m_anchor = at;
    int owner = 0;
    const int handle = handleAt(view, viewportPos, &owner);
    if (handle >= 0) {
        m_gesture = Gesture::Resizing;
        m_handle = handle;
        m_resizedId = owner;
        // handleAt only reports handles of selected items, so the owner is found.
        m_startFrame = m_store.find(owner)->frame();
        return true;
    }
    // Shift or Ctrl toggles the clicked item and keeps the rest of the selection.
    const bool adding = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    if (AnnotationItem* hit = m_store.topmostAt(at, kHitSlack / zoomOf(view))) {
        if (adding) {
            hit->setSelected(!hit->isSelected());
        } else if (!hit->isSelected()) {
            m_store.clearSelection();
            hit->setSelected(true);
        }
        // A Shift or Ctrl click that deselected the item starts no move.
        m_gesture = hit->isSelected() ? Gesture::Moving : Gesture::None;
        return true;
    }
    // Without a modifier, a press on empty space clears the selection; with one, the band adds to
    // it.
    if (!adding)
        m_store.clearSelection();
    m_gesture = Gesture::RubberBand;
    m_store.overlay()->setRubberBand(QRectF(at, at));
    return true;
}

void SelectionController::move(const ImageView& view, const QPointF& viewportPos) {
    const QPointF at = view.mapToImage(viewportPos);
    switch (m_gesture) {
    case Gesture::Moving: {
        // Each move translates by the step since the previous move, not since the press.
        const QPointF delta = at - m_last;
        m_last = at;
        for (AnnotationItem* i : m_store.selected())
            if (i->userMovable())
                i->translate(delta);
        m_store.refreshMarks();
        break;
    }
    case Gesture::Resizing:
        if (AnnotationItem* resized = m_store.find(m_resizedId))
            resized->setFrame(SelectionOverlay::dragHandle(m_startFrame, m_handle, at));
        m_store.refreshMarks();
        break;
    case Gesture::RubberBand:
        m_store.overlay()->setRubberBand(QRectF(m_anchor, at).normalized());
        break;
    case Gesture::None:
        break;
    }
}

void SelectionController::release(const ImageView& view, const QPointF& viewportPos) {
    const QPointF at = view.mapToImage(viewportPos);
    const Gesture ended = m_gesture;
    m_gesture = Gesture::None;
    switch (ended) {
    case Gesture::Moving:
        // A click on an item without moving it commits nothing.
        if (at != m_anchor)
            m_changed();
        break;
    case Gesture::Resizing:
        m_resizedId = 0;
        // A resize commits even when the handle is released where it was pressed.
        m_changed();
        break;
    case Gesture::RubberBand: {
        const QRectF band = QRectF(m_anchor, at).normalized();
        const double zoom = zoomOf(view);
        m_store.overlay()->setRubberBand(std::nullopt);
        // At zoom 0.5, a 5 by 4 image-pixel band is 2.5 by 2 viewport pixels, under kMinDrag both
        // ways, so it counts as a click and selects nothing.
        if (band.width() * zoom >= kMinDrag || band.height() * zoom >= kMinDrag)
            for (AnnotationItem* i : m_store.items())
                if (band.intersects(i->frame()) || band.contains(i->frame()))
                    i->setSelected(true);
        // Selecting is no change to the items, so m_changed is not called.
        m_store.refreshMarks();
        break;
    }
    case Gesture::None:
        break;
    }
}

void SelectionController::cancel() {
    // Only the band has marks to clear; items already moved or resized stay where they are and
    // nothing is committed.
    if (m_gesture == Gesture::RubberBand)
        m_store.overlay()->setRubberBand(std::nullopt);
    m_gesture = Gesture::None;
    m_resizedId = 0;
}

bool SelectionController::nudge(const QKeyEvent* key) {
    // Shift moves 10 image pixels per key press, otherwise 1.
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
    bool moved = false;
    for (AnnotationItem* i : m_store.selected())
        if (i->userMovable()) {
            i->translate(offset);
            moved = true;
        }
    // One commit per key press; with no movable item selected the key is not consumed.
    if (moved) {
        m_store.refreshMarks();
        m_changed();
    }
    return moved;
}

} // namespace sorvan
