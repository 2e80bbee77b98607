#include "platform/annotation/annotationlayer.h"

#include "platform/annotation/companionfile.h"
#include "platform/annotation/layeritems.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageview.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

namespace sorvan {

namespace {
const QString kMimeType = QStringLiteral("application/x-sorvan-annotations");
constexpr double kBigRect = 1e6;
} // namespace

// --- selection marks -----------------------------------------------------------------------------------

SelectionOverlay::SelectionOverlay(const AnnotationLayer& layer) : m_layer(layer) {
    setZValue(1e12);
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF SelectionOverlay::boundingRect() const {
    return QRectF(-kBigRect, -kBigRect, 2 * kBigRect, 2 * kBigRect);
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
        return {f.left(), f.center().y()};
    }
}

QRectF SelectionOverlay::dragHandle(const QRectF& f, int index, const QPointF& to) {
    double l = f.left(), t = f.top(), r = f.right(), b = f.bottom();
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
    const double scale = painter->worldTransform().m11() > 0 ? painter->worldTransform().m11() : 1.0;
    const double half = kHandleSize / scale / 2;
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (AnnotationItem* item : m_layer.selectedItems()) {
        const QRectF frame = item->frame();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(0, 0, 0), 0, Qt::DashLine));
        painter->drawRect(frame);
        if (!item->userMovable())
            continue;
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::white);
        for (int i = 0; i < 8; ++i) {
            const QPointF p = handlePoint(frame, i);
            painter->drawRect(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half));
        }
    }
    if (m_layer.m_gesture == AnnotationLayer::Gesture::RubberBand) {
        painter->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
        painter->setBrush(QColor(0, 90, 200, 40));
        painter->drawRect(m_layer.m_rubber);
    }
}

// --- binding and layers --------------------------------------------------------------------------------

AnnotationLayer::AnnotationLayer(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {
    for (int t = tool::First; t <= tool::Last; ++t)
        m_styles[t] = ItemStyle::defaultsFor(t);
    PrepareLayer();
}

AnnotationLayer::~AnnotationLayer() {
    closeEditor(false);
    delete m_menu;
    detach();
    delete m_root;
}

void AnnotationLayer::AttachToView(ImageView* view) {
    if (view == m_view)
        return;
    detach();
    m_view = view;
    if (!view)
        return;
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    connect(view->scene(), &QGraphicsScene::selectionChanged, this, &AnnotationLayer::onSelectionChanged);
    connect(view, &ImageView::displayChanged, this, &AnnotationLayer::placeEditor);
    // The layer's items outlive the view: they leave its scene before it goes.
    connect(view, &ImageView::destroying, this, [this] { detach(); });
    attachRoot();
}

void AnnotationLayer::detach() {
    cancelGesture();
    closeEditor(true);
    if (!m_view)
        return;
    m_view->viewport()->removeEventFilter(this);
    m_view->removeEventFilter(this);
    disconnect(m_view->scene(), nullptr, this, nullptr);
    disconnect(m_view, nullptr, this, nullptr);
    if (m_root && m_root->scene())
        m_root->scene()->removeItem(m_root);
    m_view = nullptr;
}

void AnnotationLayer::attachRoot() {
    if (m_view && m_root && m_root->scene() != m_view->scene())
        m_view->scene()->addItem(m_root);
}

AnnotationLayer::LayerHandle AnnotationLayer::PrepareLayer() {
    cancelGesture();
    closeEditor(false);
    const bool hadSelection = !selectedIds().empty();
    delete m_root;
    m_root = new LayerRoot;
    m_root->setVisible(m_visible);
    m_overlay = new SelectionOverlay(*this);
    m_overlay->setParentItem(m_root);
    m_nextId = 1;
    attachRoot();
    if (hadSelection)
        onSelectionChanged();
    return ++m_layer;
}

void AnnotationLayer::SetControlSwitch(bool on) {
    m_interactive = on;
    if (!on)
        cancelGesture();
}

void AnnotationLayer::SetLayerSwitch(LayerHandle layer, bool on) {
    if (layer != m_layer)
        return;
    m_visible = on;
    if (m_root)
        m_root->setVisible(on);
}

// --- tools ---------------------------------------------------------------------------------------------

void AnnotationLayer::SelectTool(LayerHandle layer, int tool) {
    if (layer != m_layer || !isTool(tool))
        return;
    if (m_gesture == Gesture::Polyline)
        finishPolyline();
    cancelGesture();
    closeEditor(true);
    m_tool = tool;
    if (m_view) {
        if (tool == tool::Selection)
            m_view->viewport()->unsetCursor();
        else
            m_view->viewport()->setCursor(Qt::CrossCursor);
    }
}

ItemStyle AnnotationLayer::toolStyle(int tool) const {
    const auto it = m_styles.find(tool);
    return it != m_styles.end() ? it->second : ItemStyle::defaultsFor(tool);
}

void AnnotationLayer::setToolStyle(int tool, const ItemStyle& style) {
    if (isItemKind(tool))
        m_styles[tool] = style;
}

void AnnotationLayer::SetToolAttribute(int tool, int attr, qint64 value) {
    if (!isItemKind(tool))
        return;
    ItemStyle& s = m_styles[tool];
    switch (attr) {
    case attribute::PenColor:
        s.penColor = fromWindowsColor(value);
        break;
    case attribute::TextColor:
        s.textColor = fromWindowsColor(value);
        break;
    case attribute::BackColor:
        s.backColor = fromWindowsColor(value);
        break;
    case attribute::FillColor:
        s.fillColor = fromWindowsColor(value);
        break;
    case attribute::PenWidth:
        s.penWidth = int(std::clamp<qint64>(value, 0, 1000));
        break;
    case attribute::BackStyle:
        if (value >= backstyle::Transparent && value <= backstyle::Translucent)
            s.backStyle = int(value);
        break;
    case attribute::HatchPattern:
        if (value >= hatch::None && value <= hatch::Crossed)
            s.hatch = int(value);
        break;
    case attribute::HatchColor:
        s.hatchColor = fromWindowsColor(value);
        break;
    case attribute::RulerSetting:
        s.rulerSetting = int(value);
        break;
    default:
        break; // stamp text, font and caption are commands, not values
    }
}

// --- elements ------------------------------------------------------------------------------------------

AnnotationLayer::ElementHandle AnnotationLayer::NewElement() {
    const ElementHandle e = m_nextElement++;
    m_elements[e] = Element{};
    return e;
}

void AnnotationLayer::SetElementType(ElementHandle e, int tool) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.kind = tool;
}

void AnnotationLayer::SetElementPicture(ElementHandle e, const QImage& picture) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.picture = picture;
}

void AnnotationLayer::SetElementOptionA(ElementHandle e, int value) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.optionA = value;
}

void AnnotationLayer::SetElementOptionB(ElementHandle e, int value) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.optionB = value;
}

void AnnotationLayer::SetElementRect(ElementHandle e, int left, int top, int right, int bottom) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
}

int AnnotationLayer::AppendElement(ElementHandle e) {
    const auto it = m_elements.find(e);
    if (it == m_elements.end() || !isItemKind(it->second.kind) || !m_root)
        return 0;
    const Element& el = it->second;
    ItemData d;
    d.kind = el.kind;
    d.style = toolStyle(el.kind);
    d.optionA = el.optionA;
    d.optionB = el.optionB;
    if (usesPoints(el.kind)) {
        const QRectF r = el.rect;
        if (el.kind == tool::Polygon || el.kind == tool::Polyline)
            d.points = QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
        else
            d.points = QPolygonF({r.topLeft(), r.bottomRight()});
    } else {
        d.rect = el.rect.normalized();
    }
    if (el.kind == tool::Picture)
        d.picture = el.picture.convertToFormat(
            el.picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    else if (el.kind == tool::Stamp)
        d.text = m_stampText;
    else if (el.kind == tool::Button)
        d.text = m_buttonText;
    AnnotationItem* item = addItem(std::move(d));
    emit itemsChanged();
    return item->id();
}

void AnnotationLayer::FreeElement(ElementHandle e) {
    m_elements.erase(e);
}

// --- items ---------------------------------------------------------------------------------------------

AnnotationItem* AnnotationLayer::addItem(ItemData data) {
    if (data.id <= 0 || item(data.id))
        data.id = m_nextId;
    m_nextId = std::max(m_nextId, data.id + 1);
    std::unique_ptr<AnnotationItem> created = createAnnotationItem(data);
    AnnotationItem* raw = created.release();
    raw->setZValue(m_nextZ++);
    raw->setParentItem(m_root); // the root owns it from here on
    return raw;
}

void AnnotationLayer::removeItem(AnnotationItem* victim) {
    if (victim == m_drawn)
        m_drawn = nullptr;
    delete victim;
}

std::vector<AnnotationItem*> AnnotationLayer::annotationItems() const {
    std::vector<AnnotationItem*> result;
    if (!m_root)
        return result;
    for (QGraphicsItem* child : m_root->childItems())
        if (child->type() == AnnotationItem::Type)
            result.push_back(static_cast<AnnotationItem*>(child));
    std::sort(result.begin(), result.end(),
              [](const AnnotationItem* a, const AnnotationItem* b) { return a->zValue() < b->zValue(); });
    return result;
}

std::vector<AnnotationItem*> AnnotationLayer::selectedItems() const {
    std::vector<AnnotationItem*> result;
    for (AnnotationItem* i : annotationItems())
        if (i->isSelected())
            result.push_back(i);
    return result;
}

std::vector<ItemData> AnnotationLayer::items() const {
    std::vector<ItemData> result;
    for (const AnnotationItem* i : annotationItems())
        result.push_back(i->data());
    return result;
}

std::vector<int> AnnotationLayer::selectedIds() const {
    std::vector<int> result;
    for (const AnnotationItem* i : selectedItems())
        result.push_back(i->id());
    return result;
}

AnnotationItem* AnnotationLayer::item(int id) const {
    for (AnnotationItem* i : annotationItems())
        if (i->id() == id)
            return i;
    return nullptr;
}

bool AnnotationLayer::SelectItem(LayerHandle layer, int id) {
    if (layer != m_layer)
        return false;
    AnnotationItem* found = item(id);
    if (!found)
        return false;
    found->setSelected(true);
    if (!m_view)
        onSelectionChanged(); // no scene to tell us
    return true;
}

std::optional<ItemRect> AnnotationLayer::GetItemRect(LayerHandle layer, int id) const {
    const AnnotationItem* found = layer == m_layer ? item(id) : nullptr;
    if (!found)
        return std::nullopt;
    const QRectF f = found->frame();
    return ItemRect{qRound(f.left()), qRound(f.top()), qRound(f.right()), qRound(f.bottom())};
}

void AnnotationLayer::DeleteSelected() {
    const auto victims = selectedItems();
    if (victims.empty())
        return;
    for (AnnotationItem* i : victims)
        removeItem(i);
    if (!m_view)
        onSelectionChanged();
    emit itemsChanged();
}

void AnnotationLayer::CopySelected() {
    std::vector<ItemData> copied;
    for (const AnnotationItem* i : selectedItems())
        copied.push_back(i->data());
    if (copied.empty())
        return;
    m_copied = itemsToXml(copied, m_view ? m_view->image().size() : QSize());
    m_pasteCount = 0;
    auto* mime = new QMimeData;
    mime->setData(kMimeType, m_copied);
    QRectF bounds;
    for (const AnnotationItem* i : selectedItems())
        bounds |= i->boundingRect();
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

void AnnotationLayer::PasteItems() {
    if (!m_root)
        return;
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
    for (AnnotationItem* i : selectedItems())
        i->setSelected(false);
    for (ItemData& d : pasted) {
        d.id = 0;
        AnnotationItem* added = addItem(std::move(d));
        added->translate(QPointF(offset, offset));
        added->setSelected(true);
    }
    if (!m_view)
        onSelectionChanged();
    emit itemsChanged();
}

void AnnotationLayer::ClearItems() {
    cancelGesture();
    closeEditor(false);
    const auto all = annotationItems();
    for (AnnotationItem* i : all)
        removeItem(i);
    if (!m_view)
        onSelectionChanged();
    if (!all.empty())
        emit itemsChanged();
}

void AnnotationLayer::onSelectionChanged() {
    const std::vector<int> ids = selectedIds();
    refreshOverlay();
    if (!ids.empty()) {
        m_hadSelection = true;
        emit OnAnnotateEvent(ItemsSelected, ids.front());
    } else if (m_hadSelection) {
        m_hadSelection = false;
        emit OnAnnotateEvent(SelectionGone, 0);
    }
}

void AnnotationLayer::refreshOverlay() {
    if (m_root && m_overlay) // the overlay lives as long as its root
        m_overlay->update();
}

double AnnotationLayer::zoom() const {
    return m_view ? std::max(1e-6, m_view->zoomFactor()) : 1.0;
}

// --- merge and companion file --------------------------------------------------------------------------

void AnnotationLayer::MergeIntoImage(int bitsPerPixel) {
    closeEditor(true);
    if (!m_view || !m_view->hasImage())
        throw Error(QStringLiteral("Não há imagem aberta onde unir as anotações."));
    const std::vector<ItemData> all = items();
    if (all.empty())
        return;
    QImage picture = m_view->image().convertToFormat(bitsPerPixel >= 32 && m_view->image().hasAlphaChannel()
                                                         ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        renderItems(painter, all);
    }
    m_view->setImage(picture);
    ClearItems();
}

void AnnotationLayer::SaveAnnotationFile(const QString& path) const {
    QSize size = m_view && m_view->hasImage() ? m_view->image().size() : QSize();
    if (size.isEmpty()) {
        // No picture: a page just large enough for the items.
        QRectF bounds;
        for (const AnnotationItem* i : annotationItems())
            bounds |= i->mapRectToScene(i->boundingRect());
        size =
            QSize(std::max(1, int(std::ceil(bounds.right()))), std::max(1, int(std::ceil(bounds.bottom()))));
    }
    writeCompanionFile(path, items(), size);
}

void AnnotationLayer::LoadAnnotationFile(const QString& path) {
    std::vector<ItemData> loaded = readCompanionFile(path); // throws before anything changes
    if (!m_root)
        return;
    for (ItemData& d : loaded)
        addItem(std::move(d));
    emit itemsChanged();
}

} // namespace sorvan
