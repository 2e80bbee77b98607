#include "platform/annotation/itemstore.h"

#include "platform/annotation/layeritems.h"

#include <QGraphicsScene>
#include <algorithm>

namespace sorvan {

ItemStore::ItemStore(QObject* parent) : QObject(parent) {
    reset();
}

ItemStore::~ItemStore() {
    delete m_root;
}

void ItemStore::reset() {
    const bool hadSelection = !selected().empty();
    QGraphicsScene* scene = m_root ? m_root->scene() : nullptr;
    delete m_root;
    m_root = new LayerRoot;
    m_root->setVisible(m_visible);
    m_overlay = new SelectionOverlay(*this);
    m_overlay->setParentItem(m_root);
    m_nextId = 1;
    placeIn(scene);
    if (hadSelection)
        selectionMayHaveChanged();
}

void ItemStore::placeIn(QGraphicsScene* scene) {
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
    if (data.id <= 0 || find(data.id))
        data.id = m_nextId;
    m_nextId = std::max(m_nextId, data.id + 1);
    AnnotationItem* raw = createAnnotationItem(data).release();
    raw->setZValue(m_nextZ++);
    raw->setParentItem(m_root); // the root owns it from here on
    return raw;
}

void ItemStore::remove(AnnotationItem* item) {
    delete item;
}

bool ItemStore::clear() {
    const auto all = items();
    for (AnnotationItem* i : all)
        remove(i);
    return !all.empty();
}

std::vector<AnnotationItem*> ItemStore::items() const {
    std::vector<AnnotationItem*> result;
    for (QGraphicsItem* child : m_root->childItems())
        if (child->type() == AnnotationItem::Type)
            result.push_back(static_cast<AnnotationItem*>(child));
    std::sort(result.begin(), result.end(),
              [](const AnnotationItem* a, const AnnotationItem* b) { return a->zValue() < b->zValue(); });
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

AnnotationItem* ItemStore::find(int id) const {
    for (AnnotationItem* i : items())
        if (i->id() == id)
            return i;
    return nullptr;
}

AnnotationItem* ItemStore::topmostAt(const QPointF& imagePos, double tolerance) const {
    const auto all = items();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->hits(imagePos, tolerance))
            return *it;
    return nullptr;
}

void ItemStore::clearSelection() {
    for (AnnotationItem* i : selected())
        i->setSelected(false);
}

void ItemStore::selectionMayHaveChanged() {
    const auto now = selected();
    refreshMarks();
    if (!now.empty()) {
        m_hadSelection = true;
        emit selectionEvent(1004, now.front()->id());
    } else if (m_hadSelection) {
        m_hadSelection = false;
        emit selectionEvent(1005, 0);
    }
}

void ItemStore::refreshMarks() {
    if (m_overlay)
        m_overlay->update();
}

} // namespace sorvan
