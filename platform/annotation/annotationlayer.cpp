#include "platform/annotation/annotationlayer.h"

#include "platform/annotation/companionfile.h"
#include "platform/annotation/layeritems.h"
#include "platform/error.h"
#include "platform/imaging/imageview.h"

#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace sorvan {

namespace {
const QString kMimeType = QStringLiteral("application/x-sorvan-annotations");
constexpr double kHitSlack = 4.0; // viewport pixels around thin lines
constexpr int kScrollStep = 40;   // viewport pixels, most a drag past the edge scrolls per move

bool hasEditableText(int kind) {
    return kind == tool::Text || kind == tool::Stamp || kind == tool::Button;
}
} // namespace

// --- binding and layers --------------------------------------------------------------------------------

AnnotationLayer::AnnotationLayer(Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_selection(m_store, [this] { emit itemsChanged(); }),
      m_text(m_store), m_palette(dialogs) {
    for (int t = tool::First; t <= tool::Last; ++t)
        m_styles[t] = ItemStyle::defaultsFor(t);
    connect(&m_store, &ItemStore::selectionEvent, this, &AnnotationLayer::OnAnnotateEvent);
    connect(&m_text, &TextEditOverlay::itemsChanged, this, &AnnotationLayer::itemsChanged);
    connect(&m_palette, &PaletteMenus::entryChosen, this, &AnnotationLayer::OnPaletteMenuSelect);
    PrepareLayer();
}

AnnotationLayer::~AnnotationLayer() {
    m_text.close(false);
    detach();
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
    connect(view->scene(), &QGraphicsScene::selectionChanged, &m_store, &ItemStore::selectionMayHaveChanged);
    // The layer's items outlive the view: they leave its scene before it goes.
    connect(view, &ImageView::destroying, this, [this] { detach(); });
    m_text.setView(view);
    m_store.placeIn(view->scene());
}

void AnnotationLayer::detach() {
    cancelGesture();
    m_text.setView(nullptr);
    if (!m_view)
        return;
    m_view->viewport()->removeEventFilter(this);
    m_view->removeEventFilter(this);
    disconnect(m_view->scene(), nullptr, &m_store, nullptr);
    disconnect(m_view, nullptr, this, nullptr);
    m_store.placeIn(nullptr);
    m_view = nullptr;
}

AnnotationLayer::LayerHandle AnnotationLayer::PrepareLayer() {
    cancelGesture();
    m_text.close(false);
    m_store.reset();
    return ++m_layer;
}

void AnnotationLayer::SetControlSwitch(bool on) {
    m_interactive = on;
    if (!on)
        cancelGesture();
}

void AnnotationLayer::SetLayerSwitch(LayerHandle layer, bool on) {
    if (layer == m_layer)
        m_store.setVisible(on);
}

void AnnotationLayer::selectionChangedWithoutScene() {
    if (!m_view)
        m_store.selectionMayHaveChanged();
}

double AnnotationLayer::zoom() const {
    return m_view ? std::max(1e-6, m_view->zoomFactor()) : 1.0;
}

AnnotationItem* AnnotationLayer::itemAt(const QPointF& imagePos) const {
    return m_store.topmostAt(imagePos, kHitSlack / zoom());
}

void AnnotationLayer::editText(AnnotationItem* target, bool isNew) {
    m_text.edit(target, isNew);
}

// --- tools ---------------------------------------------------------------------------------------------

void AnnotationLayer::SelectTool(LayerHandle layer, int tool) {
    if (layer != m_layer || !isTool(tool))
        return;
    if (m_drawing)
        m_drawing->finish();
    cancelGesture();
    m_text.close(true);
    m_tool = tool;
    m_drawing = makeDrawingTool(tool, *this);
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

// --- items placed by the program -----------------------------------------------------------------------

int AnnotationLayer::AppendItem(int tool, const QRect& box, const QImage& picture, int optionA, int optionB) {
    Element e;
    e.kind = tool;
    e.picture = picture;
    e.optionA = optionA;
    e.optionB = optionB;
    e.rect =
        QRectF(QPointF(box.left(), box.top()), QPointF(box.left() + box.width(), box.top() + box.height()));
    return append(e);
}

int AnnotationLayer::append(const Element& el) {
    if (!isItemKind(el.kind))
        return 0;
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
    AnnotationItem* item = m_store.add(std::move(d));
    emit itemsChanged();
    return item->id();
}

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
    return it == m_elements.end() ? 0 : append(it->second);
}

void AnnotationLayer::FreeElement(ElementHandle e) {
    m_elements.erase(e);
}

// --- items ---------------------------------------------------------------------------------------------

std::vector<ItemData> AnnotationLayer::items() const {
    std::vector<ItemData> result;
    for (const AnnotationItem* i : m_store.items())
        result.push_back(i->data());
    return result;
}

std::vector<int> AnnotationLayer::selectedIds() const {
    std::vector<int> result;
    for (const AnnotationItem* i : m_store.selected())
        result.push_back(i->id());
    return result;
}

AnnotationItem* AnnotationLayer::item(int id) const {
    return m_store.find(id);
}

bool AnnotationLayer::SelectItem(LayerHandle layer, int id) {
    if (layer != m_layer)
        return false;
    AnnotationItem* found = item(id);
    if (!found)
        return false;
    found->setSelected(true);
    selectionChangedWithoutScene();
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
    const auto victims = m_store.selected();
    if (victims.empty())
        return;
    for (AnnotationItem* i : victims)
        m_store.remove(i);
    selectionChangedWithoutScene();
    emit itemsChanged();
}

bool AnnotationLayer::RemoveItem(LayerHandle layer, int id) {
    AnnotationItem* found = layer == m_layer ? item(id) : nullptr;
    if (!found)
        return false;
    const bool wasSelected = found->isSelected();
    m_store.remove(found);
    if (wasSelected)
        selectionChangedWithoutScene();
    emit itemsChanged();
    return true;
}

void AnnotationLayer::AddItems(const std::vector<ItemData>& added) {
    for (const ItemData& d : added)
        m_store.add(d);
    if (!added.empty())
        emit itemsChanged();
}

void AnnotationLayer::CopySelected() {
    std::vector<ItemData> copied;
    QRectF bounds;
    for (const AnnotationItem* i : m_store.selected()) {
        copied.push_back(i->data());
        bounds |= i->boundingRect();
    }
    if (copied.empty())
        return;
    m_copied = itemsToXml(copied, m_view ? m_view->image().size() : QSize());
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

void AnnotationLayer::PasteItems() {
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
    m_store.clearSelection();
    for (ItemData& d : pasted) {
        d.id = 0;
        AnnotationItem* added = m_store.add(std::move(d));
        added->translate(QPointF(offset, offset));
        added->setSelected(true);
    }
    selectionChangedWithoutScene();
    emit itemsChanged();
}

void AnnotationLayer::ClearItems() {
    cancelGesture();
    m_text.close(false);
    const bool hadItems = m_store.clear();
    selectionChangedWithoutScene();
    if (hadItems)
        emit itemsChanged();
}

void AnnotationLayer::followPicture(const QTransform& imageTransform) {
    cancelGesture();
    m_text.close(true);
    const auto all = m_store.items();
    for (AnnotationItem* i : all)
        i->transformBy(imageTransform);
    m_store.refreshMarks();
    if (!all.empty())
        emit itemsChanged();
}

// --- merge and companion file --------------------------------------------------------------------------

void AnnotationLayer::MergeIntoImage(int bitsPerPixel) {
    m_text.close(true);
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
        for (const AnnotationItem* i : m_store.items())
            bounds |= i->mapRectToScene(i->boundingRect());
        size =
            QSize(std::max(1, int(std::ceil(bounds.right()))), std::max(1, int(std::ceil(bounds.bottom()))));
    }
    writeCompanionFile(path, items(), size);
}

void AnnotationLayer::LoadAnnotationFile(const QString& path) {
    std::vector<ItemData> loaded = readCompanionFile(path); // throws before anything changes
    for (ItemData& d : loaded)
        m_store.add(std::move(d));
    emit itemsChanged();
}

// --- palette -------------------------------------------------------------------------------------------

void AnnotationLayer::AddPaletteEntry(int menu, int tool, int group, int id, const QString& caption, int attr,
                                      qint64 value) {
    m_palette.addEntry(PaletteEntry{menu, tool, group, id, caption, attr, value});
}

void AnnotationLayer::ShowColorChooser(LayerHandle layer, int tool, int attr, int) {
    if (layer != m_layer || !isItemKind(tool))
        return;
    ItemStyle style = toolStyle(tool);
    if (m_palette.chooseColour(m_view.data(), style, attr))
        setToolStyle(tool, style);
}

void AnnotationLayer::ShowFontChooser(LayerHandle layer, int tool, int) {
    if (layer != m_layer || !isItemKind(tool))
        return;
    ItemStyle style = toolStyle(tool);
    if (m_palette.chooseFont(m_view.data(), style))
        setToolStyle(tool, style);
}

QMenu* AnnotationLayer::showPaletteMenu(int tool, const QPoint& globalPos) {
    return m_palette.show(tool, m_view ? m_view->window() : nullptr, globalPos);
}

// --- mouse and keys on the view ------------------------------------------------------------------------
// Positions arrive in viewport pixels and are turned into image pixels at once.

bool AnnotationLayer::gestureInProgress() const {
    return (m_drawing && m_drawing->preview()) || m_selection.busy();
}

void AnnotationLayer::cancelGesture() {
    if (m_drawing)
        m_drawing->cancel();
    m_selection.cancel();
}

bool AnnotationLayer::eventFilter(QObject* watched, QEvent* event) {
    if (!m_view)
        return false;
    if (watched == m_view) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && gestureInProgress())
            cancelGesture(); // the key still reaches the page, which returns to the selection tool
        return m_interactive && !gestureInProgress() && m_selection.nudge(key);
    }
    if (watched != m_view->viewport() || !m_interactive || !m_store.visible() || m_view->ownsMouse() ||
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
        return m_drawing != nullptr; // the menu opened on the press already
    default:
        return false;
    }
}

bool AnnotationLayer::mousePress(QMouseEvent* event) {
    if (isEditingText()) {
        m_text.close(true); // a press beside the editor ends the editing, and only that
        return true;
    }
    if (event->button() == Qt::RightButton) {
        if (!m_drawing)
            return false;
        m_drawing->finish();
        showPaletteMenu(m_tool, event->globalPosition().toPoint());
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    m_view->setFocus(Qt::MouseFocusReason);
    if (m_drawing) {
        m_drawing->press(m_view->mapToImage(event->position()));
        return true;
    }
    return m_selection.press(*m_view, event->position(), event->modifiers());
}

bool AnnotationLayer::mouseMove(QMouseEvent* event) {
    if (gestureInProgress())
        scrollTowards(event->position());
    if (m_drawing) {
        m_drawing->move(m_view->mapToImage(event->position()));
        return true;
    }
    if (!m_selection.busy())
        return false;
    m_selection.move(*m_view, event->position());
    return true;
}

bool AnnotationLayer::mouseRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return m_drawing != nullptr;
    if (m_drawing) {
        m_drawing->release(m_view->mapToImage(event->position()));
        return true;
    }
    const bool used = m_selection.busy();
    m_selection.release(*m_view, event->position());
    return used;
}

bool AnnotationLayer::mouseDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return m_drawing != nullptr;
    const QPointF at = m_view->mapToImage(event->position());
    if (m_drawing) {
        m_drawing->doubleClick(at);
        return true;
    }
    if (m_selection.busy())
        return true;
    AnnotationItem* hit = itemAt(at);
    if (!hit || !hasEditableText(hit->kind()))
        return false;
    editText(hit, false);
    return true;
}

void AnnotationLayer::scrollTowards(const QPointF& viewportPos) {
    // Dragging past the window's edge brings more of a large picture into view, a step per move.
    const QRect port = m_view->viewport()->rect();
    auto overshoot = [](double pos, int low, int high) {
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

} // namespace sorvan
