#include "platform/annotation/itemstore.h"

#include "platform/annotation/companionfile.h"
#include "platform/annotation/layeritems.h"
#include "platform/error.h"

#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

namespace sorvan {

namespace {
const QString kMimeType = QStringLiteral("application/x-sorvan-annotations");
} // namespace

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

void ItemStore::commit() {
    emit itemsChanged();
}

// --- the layer's item operations -----------------------------------------------------------------------

void ItemStore::addAll(std::vector<ItemData> added) {
    for (ItemData& d : added)
        add(std::move(d));
}

bool ItemStore::select(int id) {
    AnnotationItem* found = find(id);
    if (!found)
        return false;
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
    selectionChangedWithoutScene();
    if (!all.empty())
        commit();
}

void ItemStore::transformAll(const QTransform& imageTransform) {
    const auto all = items();
    for (AnnotationItem* i : all)
        i->transformBy(imageTransform);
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
    m_copied = itemsToXml(copied, imageSize);
    m_pasteCount = 0;
    auto* mime = new QMimeData;
    mime->setData(kMimeType, m_copied);
    const QRect area = bounds.toAlignedRect();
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
    const double offset = 10.0 * ++m_pasteCount;
    clearSelection();
    for (ItemData& d : pasted) {
        d.id = 0;
        AnnotationItem* added = add(std::move(d));
        added->translate(QPointF(offset, offset));
        added->setSelected(true);
    }
    selectionChangedWithoutScene();
    commit();
}

// --- queries -------------------------------------------------------------------------------------------

std::vector<AnnotationItem*> ItemStore::items() const {
    std::vector<AnnotationItem*> result;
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

void ItemStore::selectionChangedWithoutScene() {
    if (!m_scene)
        selectionMayHaveChanged();
}

void ItemStore::refreshMarks() {
    if (m_overlay)
        m_overlay->update();
}

} // namespace sorvan
