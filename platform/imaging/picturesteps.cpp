/*
 * Builds history steps whose undo and redo are functions applied to an image view held through a
 * QPointer, so a step that outlives its view does nothing. Steps that replace or paint over pixels
 * keep the old pixels in a StoredPixels the step owns. Their undo function captures only a raw
 * pointer to those pixels, which stays valid because release() drops the pixels and both functions
 * together.
 */
#include "platform/imaging/picturesteps.h"

#include "platform/imaging/imageview.h"

#include <QPainter>

namespace sorvan {

PictureStep::PictureStep(const QString& text, ImageView& view, Change undo, Change redo,
                         std::shared_ptr<const StoredPixels> kept)
    : HistoryStep(text), m_view(&view), m_undo(std::move(undo)), m_redo(std::move(redo)),
      m_kept(std::move(kept)) {}

// Reports the kept pixels with their byte size, or nothing for steps that keep none, such as turns
// and mirrors.
std::vector<HistoryStep::Held> PictureStep::held() const {
    if (!m_kept)
        return {};
    return {{m_kept.get(), m_kept->bytes()}};
}

void PictureStep::release() {
    m_kept.reset();
    // Clearing the functions along with the pixels leaves no function pointing at freed pixels;
    // undo and redo then do nothing.
    m_undo = m_redo = nullptr;
}

void PictureStep::undoChange() {
    if (m_view && m_undo)
        m_undo(*m_view);
}

void PictureStep::redoChange() {
    if (m_view && m_redo)
        m_redo(*m_view);
}

PictureStep* PictureStep::quarterTurn(const QString& text, ImageView& view) {
    // The editor's turn is clockwise (270 degrees counter-clockwise); 90 turns it back exactly.
    return new PictureStep(
        text, view, [](ImageView& v) { v.Rotate(90.0); }, [](ImageView& v) { v.Rotate(270.0); });
}

PictureStep* PictureStep::mirror(const QString& text, ImageView& view) {
    // Mirroring twice gives back the same picture, so one function serves as both undo and redo.
    return new PictureStep(
        text, view, [](ImageView& v) { v.Mirror(); }, [](ImageView& v) { v.Mirror(); });
}

PictureStep* PictureStep::replaced(const QString& text, ImageView& view, const QImage& before, Change redo,
                                   double scaleBefore) {
    auto kept = std::make_shared<const StoredPixels>(before);
    const StoredPixels* pixels = kept.get();
    // The step owns the pixels; the functions only borrow them while it lives. Redo starts from the
    // picture undo put back, and from its scale.
    return new PictureStep(
        text, view,
        [pixels, scaleBefore](ImageView& v) {
            v.setImage(pixels->image());
            // A negative scaleBefore, the default, means the step did not change the scale, so
            // undo leaves it as it is.
            if (scaleBefore >= 0)
                v.document().setPixelsPerMm(scaleBefore);
        },
        std::move(redo), std::move(kept));
}

PictureStep* PictureStep::paintedOver(const QString& text, ImageView& view, const QRect& area, Change redo) {
    auto kept = std::make_shared<const StoredPixels>(view.image().copy(area));
    const StoredPixels* pixels = kept.get();
    const QPoint corner = area.topLeft();
    return new PictureStep(
        text, view,
        [pixels, corner](ImageView& v) {
            const QImage old = pixels->image();
            v.paintIntoImage([&](QPainter& painter) {
                // Source mode writes the kept pixels, alpha included, instead of blending them
                // over the painted ones, so pixels that were transparent come back transparent.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(corner, old);
            });
        },
        std::move(redo), std::move(kept));
}

} // namespace sorvan
