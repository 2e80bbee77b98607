/*
 * Binds an item store, tool defaults, mouse input, an in-place text editor and palette menus to
 * one image view and an optional edit history, and handles what needs more than one of them. Every
 * change to the items goes through the store, whose selection and change signals the layer passes
 * on as its own. AttachToView and setHistory each drop their connections to what was bound before
 * they bind anything new. A layer handle counter makes calls that carry an older handle do
 * nothing. Merging burns the items into the picture as one history group, and the companion file
 * methods hand the items to the companionfile functions.
 */
#include "platform/annotation/annotationlayer.h"

#include "platform/annotation/companionfile.h"
#include "platform/error.h"
#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageview.h"
#include "platform/imaging/picturesteps.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace sorvan {

// --- binding and layers --------------------------------------------------------------------------------

AnnotationLayer::AnnotationLayer(Dialogs& dialogs, QObject* parent) : QObject(parent), m_palette(dialogs) {
    // Signal-to-signal connections: the store's selection and change notices leave the layer
    // unchanged, under the layer's own signal names.
    connect(&m_store, &ItemStore::selectionEvent, this, &AnnotationLayer::OnAnnotateEvent);
    connect(&m_store, &ItemStore::itemsChanged, this, &AnnotationLayer::itemsChanged);
    connect(&m_palette, &PaletteMenus::entryChosen, this, &AnnotationLayer::OnPaletteMenuSelect);
    // m_layer starts at 0, so after construction CurrentLayer() is 1 and a handle of 0 never
    // matches.
    PrepareLayer();
}

AnnotationLayer::~AnnotationLayer() {
    // The history is let go first, so no aboutToStep can reach settle while the parts are being
    // torn down.
    setHistory(nullptr);
    m_text.close(false);
    AttachToView(nullptr);
}

void AnnotationLayer::AttachToView(ImageView* view) {
    // Binding the same view again returns before anything is cancelled, so a gesture under way
    // goes on.
    if (view == m_view)
        return;
    // Let go of the view bound before, if any: no gesture or editing is left behind on it.
    m_input.setView(nullptr);
    m_text.setView(nullptr);
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    // The items leave the old view's scene before m_view changes; with a null view they stay held
    // by the store, out of any scene.
    m_store.placeIn(nullptr);
    m_view = view;
    if (!view)
        return;
    m_input.setView(view);
    // The layer's items outlive the view: they leave its scene before it goes.
    connect(view, &ImageView::destroying, this, [this] { AttachToView(nullptr); });
    m_text.setView(view);
    // Input and the text editor get the view before the items enter its scene.
    m_store.placeIn(view->scene());
}

void AnnotationLayer::setHistory(EditHistory* history) {
    if (m_history)
        disconnect(m_history, nullptr, this, nullptr);
    m_history = history;
    m_store.setHistory(history);
    if (history)
        connect(history, &EditHistory::aboutToStep, this, &AnnotationLayer::settle);
}

// Runs on aboutToStep: the gesture is cancelled, typed text is kept by close(true), and then the
// commit turns it into a step that precedes the undo or redo.
void AnnotationLayer::settle() {
    m_input.cancel();
    m_text.close(true);
    m_store.commit(); // a change left in place without its commit is a step of its own
}

AnnotationLayer::LayerHandle AnnotationLayer::PrepareLayer() {
    m_input.cancel();
    m_text.close(false);
    m_store.reset();
    // Each call makes every handle given out before it stale: after two calls CurrentLayer() is 2,
    // and SelectTool(1, …) does nothing.
    return ++m_layer;
}

void AnnotationLayer::SetLayerSwitch(LayerHandle layer, bool on) {
    if (layer == m_layer)
        m_store.setVisible(on);
}

void AnnotationLayer::SelectTool(LayerHandle layer, int tool) {
    if (layer == m_layer && isTool(tool))
        m_input.selectTool(tool);
}

// --- items ---------------------------------------------------------------------------------------------

std::optional<ItemRect> AnnotationLayer::GetItemRect(LayerHandle layer, int id) const {
    // A stale handle gives nullopt, the same answer as an unknown id.
    const AnnotationItem* found = layer == m_layer ? m_store.find(id) : nullptr;
    if (!found)
        return std::nullopt;
    const QRectF f = found->frame();
    // Each edge is rounded on its own: a frame from 10.4 to 50.5 gives left 10 and right 51, a
    // width of 41.
    return ItemRect{qRound(f.left()), qRound(f.top()), qRound(f.right()), qRound(f.bottom())};
}

void AnnotationLayer::AddItems(const std::vector<ItemData>& added) {
    m_store.addAll(added);
    // An empty list adds nothing and makes no history step.
    if (!added.empty())
        m_store.commit();
}

void AnnotationLayer::CopySelected() {
    m_store.copySelected(m_view ? m_view->image().size() : QSize());
}

void AnnotationLayer::ClearItems() {
    m_input.cancel();
    m_text.close(false);
    m_store.removeAll();
}

void AnnotationLayer::followPicture(const QTransform& imageTransform) {
    m_input.cancel();
    m_text.close(true);
    m_store.transformAll(imageTransform);
}

// --- merge and companion file --------------------------------------------------------------------------

void AnnotationLayer::MergeIntoImage(int bitsPerPixel) {
    // close(true) keeps the text being typed, so it is among the items that get burnt in.
    m_text.close(true);
    if (!m_view || !m_view->hasImage())
        throw Error(QStringLiteral("Não há imagem aberta onde unir as anotações."));
    const std::vector<ItemData> all = items();
    if (all.empty())
        return;
    // Alpha is kept only when 32 bits are asked for and the picture already has it; every other
    // case becomes RGB32.
    const QImage::Format format = bitsPerPixel >= 32 && m_view->image().hasAlphaChannel()
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    const QString text = QStringLiteral("unir anotações à imagem");
    EditHistory* history = m_history;
    // The picture step and the removal that ClearItems makes later form one group, so a single
    // undo brings back both pixels and items.
    if (history)
        history->beginGroup(text);
    if (m_view->image().format() == format) {
        // The items cover a small part of a large picture: they are painted on its pixels as they lie,
        // within their bounds (and a margin for the smoothing of their edges), which undo keeps.
        QRectF bounds;
        for (const AnnotationItem* i : m_store.items())
            bounds |= i->mapRectToScene(i->boundingRect());
        // The bounds are taken in scene coordinates (image pixels), widened by 2 pixels on each
        // side, and clipped to the image; items lying wholly outside it give an empty area.
        const QRect area = bounds.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(m_view->image().rect());
        auto paint = [all, area](ImageView& view) {
            view.paintIntoImage([&](QPainter& painter) {
                painter.setClipRect(area);
                renderItems(painter, all);
            });
        };
        // The step is pushed while the area still holds the pixels from before the items were
        // painted.
        if (history && !area.isEmpty())
            history->push(PictureStep::paintedOver(text, *m_view, area, paint));
        // With an empty area nothing is painted, but the items are still removed below.
        if (!area.isEmpty())
            paint(*m_view);
    } else {
        auto convertAndPaint = [all, format](ImageView& view) {
            QImage picture = view.image().convertToFormat(format);
            {
                QPainter painter(&picture);
                renderItems(painter, all);
            }
            view.setImage(picture);
        };
        // The whole picture changes format, so the history gets the full picture from before as
        // well as the lambda that repeats the change.
        const QImage before = m_view->image();
        convertAndPaint(*m_view);
        if (history)
            history->push(PictureStep::replaced(text, *m_view, before, convertAndPaint));
    }
    // Runs on both branches and inside the group; the items were copied into `all` beforehand, so
    // the lambdas still have them.
    ClearItems();
    if (history)
        history->endGroup();
}

void AnnotationLayer::SaveAnnotationFile(const QString& path) const {
    QSize size = m_view && m_view->hasImage() ? m_view->image().size() : QSize();
    if (size.isEmpty()) {
        // No picture: a page just large enough for the items.
        QRectF bounds;
        for (const AnnotationItem* i : m_store.items())
            bounds |= i->mapRectToScene(i->boundingRect());
        // The page reaches the items' far edges: bounds that end at right 99.2 and bottom 0 give
        // 100 by 1, and no items at all give 1 by 1.
        size =
            QSize(std::max(1, int(std::ceil(bounds.right()))), std::max(1, int(std::ceil(bounds.bottom()))));
    }
    writeCompanionFile(path, items(), size);
}

void AnnotationLayer::LoadAnnotationFile(const QString& path) {
    m_store.addAll(readCompanionFile(path)); // throws before anything changes
    // A file loaded is one history step.
    m_store.commit();
}

// --- palette -------------------------------------------------------------------------------------------

void AnnotationLayer::ShowColorChooser(LayerHandle layer, int tool, int attr, int) {
    // Only item kinds have styles; the chooser edits a copy, which is stored back only when the
    // user accepts it.
    if (layer != m_layer || !isItemKind(tool))
        return;
    ItemStyle style = m_tools.toolStyle(tool);
    if (m_palette.chooseColour(m_view.data(), style, attr))
        m_tools.setToolStyle(tool, style);
}

void AnnotationLayer::ShowFontChooser(LayerHandle layer, int tool, int) {
    if (layer != m_layer || !isItemKind(tool))
        return;
    ItemStyle style = m_tools.toolStyle(tool);
    if (m_palette.chooseFont(m_view.data(), style))
        m_tools.setToolStyle(tool, style);
}

QMenu* AnnotationLayer::showPaletteMenu(int tool, const QPoint& globalPos) {
    // Without a view the menu has no parent window.
    return m_palette.show(tool, m_view ? m_view->window() : nullptr, globalPos);
}

} // namespace sorvan
