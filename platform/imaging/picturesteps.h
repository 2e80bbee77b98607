#pragma once

#include "platform/imaging/edithistory.h"

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

namespace sorvan {

class ImageView;

// A change of the picture in an image view, as a step of the editor's history: undone and redone by
// the two functions it is given, keeping what they need. A step of a view that is gone does nothing.
class PictureStep : public HistoryStep {
public:
    using Change = std::function<void(ImageView&)>;
    PictureStep(const QString& text, ImageView& view, Change undo, Change redo,
                std::shared_ptr<const StoredPixels> kept = nullptr);

    std::vector<Held> held() const override;
    void release() override;

    // A turn or mirror of the whole picture, undone by the opposite one: nothing kept.
    static PictureStep* quarterTurn(const QString& text, ImageView& view);
    static PictureStep* mirror(const QString& text, ImageView& view);
    // The picture was replaced by a new one (cut, resized, converted): `before` is kept, and `redo`
    // makes the new picture again from it. A change of scale (a resize) gives the scale it had, which
    // undo puts back with the pixels.
    static PictureStep* replaced(const QString& text, ImageView& view, const QImage& before, Change redo,
                                 double scaleBefore = -1);
    // `area` of the picture is about to be painted on in place: its pixels are kept now (call before
    // painting), and `redo` paints them again.
    static PictureStep* paintedOver(const QString& text, ImageView& view, const QRect& area, Change redo);

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QPointer<ImageView> m_view;
    Change m_undo, m_redo;
    std::shared_ptr<const StoredPixels> m_kept;
};

} // namespace sorvan
