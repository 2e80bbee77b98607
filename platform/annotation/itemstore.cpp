/*
 * Keeps the annotation items as children of one root graphics item, together with a selection
 * overlay, and places that root in a scene. commit compares the items against the last committed
 * snapshot, keyed by id, and pushes the differences as one undoable ItemsStep. Undo and redo
 * rebuild items from those snapshots through restore. add and remove never commit, so each
 * operation that changes items ends with a commit. Copy and paste go through the clipboard as XML
 * plus a rendered image, and selection changes are reported as selectionEvent codes.
 */
#include "platform/annotation/itemstore.h"

#include "platform/annotation/companionfile.h"
#include "platform/annotation/layeritems.h"
#include "platform/error.h"
#include "platform/imaging/edithistory.h"

#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

namespace sorvan {

namespace {
// paste looks for this format on the clipboard first.
const QString kMimeType = QStringLiteral("application/x-sorvan-annotations");

QString counted(size_t n, const char* one, const char* many) {
    // The plural text takes the count through %1.
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

// What a commit did, in the words of the undo button ("Desfazer: mover anotação").
QString describe(const std::vector<ItemStore::Change>& changes) {
    // A change counts as added or removed when one side is missing. With both sides present it
    // counts under the first of text, style or move that applies. A resize fits none of these.
    size_t added = 0, removed = 0, moved = 0, texts = 0, styles = 0;
    for (const ItemStore::Change& c : changes) {
        if (!c.before)
            ++added;
        else if (!c.after)
            ++removed;
        else {
            const ItemData &a = c.before->data, &b = c.after->data;
            if (a.text != b.text)
                ++texts;
            else if (!(a.style == b.style))
                ++styles;
            else if (a.frame().size() == b.frame().size() && a.picture == b.picture &&
                     a.points.size() == b.points.size())
                ++moved;
        }
    }
    // A specific wording is used only when every change is of one sort. A mix falls through to the
    // generic texts below.
    const size_t n = changes.size();
    if (added == n)
        return counted(n, "incluir anotação", "incluir %1 anotações");
    if (removed == n)
        return counted(n, "excluir anotação", "excluir %1 anotações");
    if (moved == n)
        return counted(n, "mover anotação", "mover %1 anotações");
    if (texts == n)
        return QStringLiteral("editar texto");
    if (styles == n)
        return counted(n, "mudar estilo da anotação", "mudar estilo de %1 anotações");
    if (n == 1)
        return QStringLiteral("redimensionar anotação");
    return QStringLiteral("alterar %1 anotações").arg(n);
}

// The items' changes between two commits, as one step of the history.
class ItemsStep : public HistoryStep {
public:
    ItemsStep(ItemStore& store, const QString& text, std::vector<ItemStore::Change> changes)
        : HistoryStep(text), m_store(&store), m_changes(std::move(changes)) {}
    std::vector<Held> held() const override {
        // A few numbers per item, and the bitmaps of picture items, each counted once however many
        // steps share it (a moved arrow keeps one bitmap before and after).
        std::vector<Held> held;
        // The estimate is the size of each snapshot plus two bytes per text character and the
        // points. Pictures are reported by their pixel pointer, so shared bitmaps can be counted
        // once.
        qint64 bytes = 0;
        for (const ItemStore::Change& c : m_changes)
            for (const auto* k : {&c.before, &c.after})
                if (*k) {
                    bytes += qint64(sizeof(ItemStore::Kept)) + (*k)->data.text.size() * 2 +
                             (*k)->data.points.size() * qint64(sizeof(QPointF));
                    if (const QImage& p = (*k)->data.picture; !p.isNull())
                        held.push_back({p.constBits(), p.sizeInBytes()});
                }
        held.push_back({this, bytes});
        return held;
    }
    void release() override { m_changes.clear(); }

protected:
    void undoChange() override {
        // m_store is a QPointer, so a step outliving its store does nothing.
        if (m_store)
            m_store->restore(m_changes, false);
    }
    void redoChange() override {
        if (m_store)
            m_store->restore(m_changes, true);
    }

private:
    QPointer<ItemStore> m_store;
    std::vector<ItemStore::Change> m_changes;
};

} // namespace

ItemStore::ItemStore(QObject* parent) : QObject(parent) {
    reset();
}

ItemStore::~ItemStore() {
    delete m_root;
}

void ItemStore::reset() {
    // This is read before the old root is deleted, because the selection lives on its items.
    const bool hadSelection = !selected().empty();
    QGraphicsScene* scene = m_root ? m_root->scene() : nullptr;
    delete m_root;
    // The new root keeps the scene and visibility of the old one. Ids restart at 1 and the
    // snapshot is emptied, but m_nextZ keeps counting.
    m_root = new LayerRoot;
    m_root->setVisible(m_visible);
    m_overlay = new SelectionOverlay(*this);
    m_overlay->setParentItem(m_root);
    m_nextId = 1;
    m_committed.clear();
    m_pending = 0;
    placeIn(scene);
    if (hadSelection)
        selectionMayHaveChanged();
}

void ItemStore::placeIn(QGraphicsScene* scene) {
    // Only the scene's selectionChanged signal is followed. Reconnecting happens only when the
    // scene changes, so repeated calls add no duplicate connections.
    if (scene != m_scene) {
        if (m_scene)
            disconnect(m_scene, nullptr, this, nullptr);
        m_scene = scene;
        if (scene)
            connect(scene, &QGraphicsScene::selectionChanged, this, &ItemStore::selectionMayHaveChanged);
    }
    if (m_root->scene() == scene)
        return;
    if (m_root->scene())
        m_root->scene()->removeItem(m_root);
    if (scene)
        scene->addItem(m_root);
}

void ItemStore::setVisible(bool on) {
    m_visible = on;
    m_root->setVisible(on);
}

AnnotationItem* ItemStore::add(ItemData data) {
    // A positive id that is free is kept, and any other id gets the next number. m_nextId always
    // stays above every id: adding id 7 while m_nextId is 3 makes it 8.
    if (data.id <= 0 || find(data.id))
        data.id = m_nextId;
    m_nextId = std::max(m_nextId, data.id + 1);
    AnnotationItem* raw = createAnnotationItem(data).release();
    // Each new item stacks above all earlier ones.
    raw->setZValue(m_nextZ++);
    raw->setParentItem(m_root); // the root owns it from here on
    return raw;
}

void ItemStore::remove(AnnotationItem* item) {
    delete item;
}

std::map<int, ItemStore::Kept> ItemStore::keptNow() const {
    std::map<int, Kept> now;
    for (const AnnotationItem* i : items())
        if (i->id() != m_pending || m_committed.count(i->id()))
            now.emplace(i->id(), Kept{i->data(), i->zValue()});
    return now;
}

void ItemStore::commit(const QString& what) {
    std::map<int, Kept> now = keptNow();
    std::vector<Change> changes;
    auto b = m_committed.begin();
    auto a = now.begin();
    // Both maps are ordered by id: one walk finds the added, removed and changed items.
    while (b != m_committed.end() || a != now.end()) {
        // Committed {1,2} against current {2,3}, with item 2 unchanged, yields "removed 1" then
        // "added 3".
        if (a == now.end() || (b != m_committed.end() && b->first < a->first)) {
            changes.push_back({b->first, b->second, std::nullopt});
            ++b;
        } else if (b == m_committed.end() || a->first < b->first) {
            changes.push_back({a->first, std::nullopt, a->second});
            ++a;
        } else {
            if (!(a->second == b->second))
                changes.push_back({a->first, b->second, a->second});
            ++a;
            ++b;
        }
    }
    // The snapshot is replaced even when no step is pushed, and itemsChanged is emitted even when
    // nothing changed.
    m_committed = std::move(now);
    // A change made while a step is undone or redone belongs to that step.
    if (m_history && !m_history->stepping() && !changes.empty()) {
        const QString text = what.isEmpty() ? describe(changes) : what;
        m_history->push(new ItemsStep(*this, text, std::move(changes)));
    }
    emit itemsChanged();
}

void ItemStore::restore(const std::vector<Change>& changes, bool after) {
    bool selectionTouched = false;
    for (const Change& c : changes)
        if (AnnotationItem* item = find(c.id)) {
            selectionTouched |= item->isSelected();
            remove(item);
        }
    for (const Change& c : changes) {
        const std::optional<Kept>& target = after ? c.after : c.before;
        if (target) {
            // Recreated items are not selected. m_nextId and m_nextZ are raised past them so later
            // adds cannot collide.
            AnnotationItem* raw = createAnnotationItem(target->data).release();
            raw->setZValue(target->z);
            raw->setParentItem(m_root);
            m_nextId = std::max(m_nextId, c.id + 1);
            m_nextZ = std::max(m_nextZ, target->z + 1);
            // Updating the snapshot here keeps the next commit from treating the restore as a new
            // change.
            m_committed[c.id] = *target;
        } else {
            m_committed.erase(c.id);
        }
    }
    if (selectionTouched)
        selectionChangedWithoutScene();
    refreshMarks();
    emit itemsChanged();
}

// --- the layer's item operations -----------------------------------------------------------------------

void ItemStore::addAll(std::vector<ItemData> added) {
    // This does not commit; the caller decides when the addition becomes a history step.
    for (ItemData& d : added)
        add(std::move(d));
}

bool ItemStore::select(int id) {
    AnnotationItem* found = find(id);
    if (!found)
        return false;
    // Other items stay selected.
    found->setSelected(true);
    selectionChangedWithoutScene();
    return true;
}

bool ItemStore::removeItem(int id) {
    AnnotationItem* found = find(id);
    if (!found)
        return false;
    const bool wasSelected = found->isSelected();
    remove(found);
    if (wasSelected)
        selectionChangedWithoutScene();
    // Removal by id becomes its own history step.
    commit();
    return true;
}

void ItemStore::removeSelected() {
    const auto victims = selected();
    if (victims.empty())
        return;
    for (AnnotationItem* i : victims)
        remove(i);
    selectionChangedWithoutScene();
    commit();
}

void ItemStore::removeAll() {
    const auto all = items();
    for (AnnotationItem* i : all)
        remove(i);
    // Selection is notified even when there were no items, but an empty layer pushes no step.
    selectionChangedWithoutScene();
    if (!all.empty())
        commit();
}

void ItemStore::transformAll(const QTransform& imageTransform) {
    const auto all = items();
    for (AnnotationItem* i : all)
        i->transformBy(imageTransform);
    // The overlay is redrawn before the commit so the marks follow the moved items.
    refreshMarks();
    if (!all.empty())
        commit();
}

void ItemStore::copySelected(const QSize& imageSize) {
    std::vector<ItemData> copied;
    QRectF bounds;
    for (const AnnotationItem* i : selected()) {
        copied.push_back(i->data());
        bounds |= i->boundingRect();
    }
    if (copied.empty())
        return;
    // The XML is also kept in m_copied, which paste falls back to when the clipboard lacks the
    // format. The paste count restarts, so the first paste lands 10 pixels off.
    m_copied = itemsToXml(copied, imageSize);
    m_pasteCount = 0;
    auto* mime = new QMimeData;
    mime->setData(kMimeType, m_copied);
    const QRect area = bounds.toAlignedRect();
    // The picture is rendered only up to 64×1024×1024 pixels, about 256 MiB at four bytes each; a
    // larger selection goes out as XML only.
    if (!area.isEmpty() && qint64(area.width()) * area.height() <= 64LL * 1024 * 1024) {
        QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.translate(-area.topLeft());
        renderItems(painter, copied);
        painter.end();
        mime->setImageData(picture);
    }
    QGuiApplication::clipboard()->setMimeData(mime);
}

void ItemStore::paste() {
    QByteArray xml;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData(); mime && mime->hasFormat(kMimeType))
        xml = mime->data(kMimeType);
    if (xml.isEmpty())
        xml = m_copied;
    if (xml.isEmpty())
        return;
    std::vector<ItemData> pasted;
    try {
        pasted = itemsFromXml(xml);
    } catch (const Error&) {
        return; // not ours after all: nothing to paste
    }
    if (pasted.empty())
        return;
    // Successive pastes of the same copy land 10, 20, 30 … image pixels down and right, so they do
    // not cover each other.
    const double offset = 10.0 * ++m_pasteCount;
    clearSelection();
    for (ItemData& d : pasted) {
        // Id 0 makes add assign a fresh id, so pasted copies never replace originals.
        d.id = 0;
        AnnotationItem* added = add(std::move(d));
        added->translate(QPointF(offset, offset));
        added->setSelected(true);
    }
    // Only the pasted items are selected now.
    selectionChangedWithoutScene();
    commit(QStringLiteral("colar anotações"));
}

// --- queries -------------------------------------------------------------------------------------------

std::vector<AnnotationItem*> ItemStore::items() const {
    std::vector<AnnotationItem*> result;
    // The type check leaves out the selection overlay. Sorting by z puts the bottom item first.
    for (QGraphicsItem* child : m_root->childItems())
        if (child->type() == AnnotationItem::Type)
            result.push_back(static_cast<AnnotationItem*>(child));
    std::sort(result.begin(), result.end(),
              [](const AnnotationItem* a, const AnnotationItem* b) { return a->zValue() < b->zValue(); });
    return result;
}

std::vector<ItemData> ItemStore::itemData() const {
    std::vector<ItemData> result;
    for (const AnnotationItem* i : items())
        result.push_back(i->data());
    return result;
}

std::vector<AnnotationItem*> ItemStore::selected() const {
    std::vector<AnnotationItem*> result;
    if (!m_root)
        return result;
    for (AnnotationItem* i : items())
        if (i->isSelected())
            result.push_back(i);
    return result;
}

std::vector<int> ItemStore::selectedIds() const {
    std::vector<int> result;
    for (const AnnotationItem* i : selected())
        result.push_back(i->id());
    return result;
}

AnnotationItem* ItemStore::find(int id) const {
    // This is a linear search over the sorted items.
    for (AnnotationItem* i : items())
        if (i->id() == id)
            return i;
    return nullptr;
}

AnnotationItem* ItemStore::topmostAt(const QPointF& imagePos, double tolerance) const {
    const auto all = items();
    // The walk goes from the top item down, so the frontmost hit wins.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->hits(imagePos, tolerance))
            return *it;
    return nullptr;
}

void ItemStore::clearSelection() {
    // This emits nothing itself; the scene's signal or the caller reports the change.
    for (AnnotationItem* i : selected())
        i->setSelected(false);
}

void ItemStore::selectionMayHaveChanged() {
    const auto now = selected();
    refreshMarks();
    // Code 1004 is sent on every call while anything is selected, with the lowest selected item's
    // id. Code 1005 is sent only once, when the selection becomes empty.
    if (!now.empty()) {
        m_hadSelection = true;
        emit selectionEvent(1004, now.front()->id());
    } else if (m_hadSelection) {
        m_hadSelection = false;
        emit selectionEvent(1005, 0);
    }
}

void ItemStore::selectionChangedWithoutScene() {
    // With a scene, its selectionChanged signal already leads here, so this would report twice.
    if (!m_scene)
        selectionMayHaveChanged();
}

void ItemStore::refreshMarks() {
    // The overlay may be missing while reset builds a new one.
    if (m_overlay)
        m_overlay->update();
}

} // namespace sorvan
