#pragma once

#include "platform/annotation/annotationitems.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QGraphicsScene;

namespace sorvan {

class LayerRoot;
class SelectionOverlay;

// The items of one annotation layer: ids unique within the layer, stacking order (an item added later
// lies on top), and the selection, reported as the layer's events. The items hang under one root
// item that joins and leaves the view's scene; the selection marks are the root's last child.
class ItemStore : public QObject {
    Q_OBJECT
public:
    explicit ItemStore(QObject* parent = nullptr);
    ~ItemStore() override;

    // Drops every item and starts a fresh root, in the scene the old one was in; ids start at 1 again.
    void reset();
    // The root joins `scene`; null takes it out of the scene it is in.
    void placeIn(QGraphicsScene* scene);
    void setVisible(bool on);
    bool visible() const { return m_visible; }
    SelectionOverlay* overlay() const { return m_overlay; }

    // Adds the item on top of the others. Its id is kept when it is positive and free, otherwise the
    // next free id is given.
    AnnotationItem* add(ItemData data);
    void remove(AnnotationItem* item);
    // Removes every item; false when there was none.
    bool clear();

    std::vector<AnnotationItem*> items() const; // bottom to top
    std::vector<AnnotationItem*> selected() const;
    AnnotationItem* find(int id) const;
    // The topmost item at `imagePos`, with `tolerance` image pixels of slack around thin lines.
    AnnotationItem* topmostAt(const QPointF& imagePos, double tolerance) const;
    void clearSelection();

    // Re-reads the selection and reports a change. The view's scene calls it; without a scene the
    // layer does after selecting or removing items.
    void selectionMayHaveChanged();
    // Repaints the selection marks after items moved.
    void refreshMarks();

signals:
    // 1004 with the id of a selected item when items are selected, 1005 with 0 when the last one
    // left the selection.
    void selectionEvent(int type, int data);

private:
    QPointer<LayerRoot> m_root;
    SelectionOverlay* m_overlay = nullptr; // child of m_root
    bool m_visible = true;
    int m_nextId = 1;
    qreal m_nextZ = 1;
    bool m_hadSelection = false;
};

} // namespace sorvan
