#pragma once

#include <QPointF>
#include <QRectF>
#include <Qt>
#include <functional>

class QKeyEvent;

namespace sorvan {

class ImageView;
class ItemStore;

// The selection tool's gestures on the view: a click selects the item under the mouse (Shift or Ctrl
// adds or takes it out), a drag moves the selected items, a drag on one of the eight handles of a
// selected item resizes it, a drag from an empty place selects with a rubber band, and the arrow keys
// nudge the selection. Items with option A 0 are selected but never moved or resized.
class SelectionController {
public:
    // `changed` is told when items were moved or resized.
    SelectionController(ItemStore& store, std::function<void()> changed);

    // Positions in viewport pixels; they are mapped through `view`. Each returns whether it used
    // the event.
    bool press(const ImageView& view, const QPointF& viewportPos, Qt::KeyboardModifiers modifiers);
    void move(const ImageView& view, const QPointF& viewportPos);
    void release(const ImageView& view, const QPointF& viewportPos);
    bool busy() const { return m_gesture != Gesture::None; }
    void cancel();
    // Arrow keys move the selected items by one image pixel, ten with Shift. False for other keys.
    bool nudge(const QKeyEvent* key);

private:
    enum class Gesture { None, Moving, Resizing, RubberBand };
    int handleAt(const ImageView& view, const QPointF& viewportPos, int* ownerId) const;

    ItemStore& m_store;
    std::function<void()> m_changed;
    Gesture m_gesture = Gesture::None;
    QPointF m_anchor; // image pixels
    QPointF m_last;   // image pixels
    int m_resizedId = 0;
    int m_handle = -1;
    QRectF m_startFrame;
};

} // namespace sorvan
