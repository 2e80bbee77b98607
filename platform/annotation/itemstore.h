#pragma once

#include "platform/annotation/annotationitems.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTransform>
#include <map>
#include <optional>
#include <vector>

class QGraphicsScene;

namespace sorvan {

class EditHistory;
class LayerRoot;
class SelectionOverlay;

// The items of one annotation layer: ids unique within the layer, stacking order (an item added later
// lies on top), and the selection, reported as the layer's events. The items hang under one root
// item that joins and leaves the view's scene; the selection marks are the root's last child.
//
// Every change to the items goes through here: items come and go only by add and remove, and each
// change that is complete (an item drawn, moved, resized, edited, pasted, removed, or placed by the
// program) ends with commit, which tells the layer. Gestures change an item in place while they
// last and commit once at their end; an item being drawn that is dropped was never committed. reset
// starts a new layer and is no change.
//
// With a history, each commit is a step of it: the items as they were at the commit before and as they
// are now, for those that differ. Undo and redo put them back through restore(); no other path
// records changes.
class ItemStore : public QObject {
    Q_OBJECT
public:
    explicit ItemStore(QObject* parent = nullptr);
    ~ItemStore() override;

    // Drops every item and starts a fresh root, in the scene the old one was in; ids start at 1 again.
    void reset();
    // The root joins `scene`, whose selection changes the store then follows; null takes it out of
    // the scene it is in.
    void placeIn(QGraphicsScene* scene);
    void setVisible(bool on);
    bool visible() const { return m_visible; }
    SelectionOverlay* overlay() const { return m_overlay; }

    // Adds the item on top of the others. Its id is kept when it is positive and free, otherwise the
    // next free id is given.
    AnnotationItem* add(ItemData data);
    void remove(AnnotationItem* item);
    // A change to the items is complete: the layer reports itemsChanged, and the history (if any) gets
    // the change as a step named `what` (named after what changed when empty).
    void commit(const QString& what = QString());
    // Where commits are recorded; null records nothing.
    void setHistory(EditHistory* history) { m_history = history; }
    EditHistory* history() const { return m_history; }
    // The item with this id (a text just made and being typed) is left out of commits until the
    // pending id changes: its making and its typing are one step. 0: none.
    void setPending(int id) { m_pending = id; }

    // An item as a commit saw it, with its place in the stacking order.
    struct Kept {
        ItemData data;
        qreal z = 0;
        bool operator==(const Kept&) const = default;
    };
    // One item's change between two commits: absent before (added) or after (removed), or both there.
    struct Change {
        int id = 0;
        std::optional<Kept> before, after;
    };
    // Puts the items of `changes` as they were before (or after) them. Not a change of its own.
    void restore(const std::vector<Change>& changes, bool after);

    // --- the layer's item operations, each a complete change ----------------------------------------
    // Adds `items` (ids kept where free) without committing: the caller decides whether it is a change.
    void addAll(std::vector<ItemData> items);
    // Adds the item to the selection; false when there is no item with that id.
    bool select(int id);
    // Removes one item; false when there is no item with that id.
    bool removeItem(int id);
    void removeSelected();
    // Removes every item; a change only when there was one.
    void removeAll();
    // Moves every item with the picture under it (see AnnotationItem::transformBy).
    void transformAll(const QTransform& imageTransform);
    // Copies the selected items to the system clipboard, as items for any Sorvan and as a picture for
    // other programs, and keeps them for paste. `imageSize` is the size of the picture under them.
    void copySelected(const QSize& imageSize);
    // Pastes the clipboard's annotation items (or the last copied ones), a little offset, selected.
    void paste();

    std::vector<AnnotationItem*> items() const; // bottom to top
    std::vector<ItemData> itemData() const;     // bottom to top
    std::vector<AnnotationItem*> selected() const;
    std::vector<int> selectedIds() const;
    AnnotationItem* find(int id) const;
    // The topmost item at `imagePos`, with `tolerance` image pixels of slack around thin lines.
    AnnotationItem* topmostAt(const QPointF& imagePos, double tolerance) const;
    void clearSelection();

    // Re-reads the selection and reports a change. The scene the store is in calls it; without a scene
    // the store does after selecting or removing items.
    void selectionMayHaveChanged();
    // Repaints the selection marks after items moved.
    void refreshMarks();

signals:
    // 1004 with the id of a selected item when items are selected, 1005 with 0 when the last one
    // left the selection.
    void selectionEvent(int type, int data);
    // Items were added, removed, moved, resized or edited.
    void itemsChanged();

private:
    // Without a scene, nothing else tells the store that the selection changed.
    void selectionChangedWithoutScene();
    std::map<int, Kept> keptNow() const;

    EditHistory* m_history = nullptr;
    std::map<int, Kept> m_committed; // the items at the last commit
    int m_pending = 0;

    QPointer<LayerRoot> m_root;
    QPointer<QGraphicsScene> m_scene;
    SelectionOverlay* m_overlay = nullptr; // child of m_root
    bool m_visible = true;
    int m_nextId = 1;
    qreal m_nextZ = 1;
    bool m_hadSelection = false;
    QByteArray m_copied; // the last copy, for when the clipboard holds something else
    int m_pasteCount = 0;
};

} // namespace sorvan
