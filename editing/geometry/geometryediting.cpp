/*
 * Carries out the editing view's geometry changes on the ImageView: the zoom choice, a clockwise
 * quarter turn, a left-right mirror, a crop in two steps (lay a rectangle item as the frame, then
 * cut to it) and a resize by percentage. Each pixel change first emits changing(), then does the
 * work under a busy cursor and records it in the optional EditHistory, all inside one group held
 * open by the local Step guard. It then moves the annotation items with a QTransform that matches
 * the change and emits geometryChanged(). The crop frame is known only by its item id in
 * m_cropFrame, where 0 means none. The size labels are rebuilt by showSizes from the current
 * picture and m_percent.
 */
#include "editing/geometry/geometryediting.h"

#include "editing/page/busycursor.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageview.h"
#include "platform/imaging/picturesteps.h"

#include <QTransform>
#include <algorithm>

namespace sorvan::editing {

namespace {
// Size label as width then height: a 640 by 480 picture gives "640 x 480".
QString text(const QSize& s) {
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}

// The steps of one operation (the picture's change and the items' following it) as one step of the
// history, when there is one.
class Step {
public:
    // Opens a history group named by the operation's text. The group closes only in the
    // destructor, at the end of the calling method, so the picture's step and the items' following
    // it fall into one group. With a null history nothing is opened or closed.
    Step(EditHistory* history, const QString& text) : m_history(history) {
        if (history)
            history->beginGroup(text);
    }
    ~Step() {
        if (m_history)
            m_history->endGroup();
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    // Takes ownership of the step: it is handed to the history, or deleted at once when nothing is
    // recorded, so callers never free it themselves.
    void push(HistoryStep* step) {
        if (m_history)
            m_history->push(step);
        else
            delete step;
    }
    // Lets callers skip copying the whole picture for undo when no history records it.
    bool recorded() const { return m_history != nullptr; }

private:
    EditHistory* m_history;
};

// Each text names both the history group and the picture step pushed within it.
const QString kTurnText = QStringLiteral("girar em 90");
const QString kMirrorText = QStringLiteral("espelho");
const QString kCropText = QStringLiteral("cortar");
const QString kResizeText = QStringLiteral("redimensionar a imagem");
} // namespace

GeometryEditing::GeometryEditing(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs) {}

QStringList GeometryEditing::zoomItems() {
    return {QStringLiteral("25"),
            QStringLiteral("50"),
            QStringLiteral("100"),
            QStringLiteral("150"),
            QStringLiteral("200"),
            QStringLiteral("Caber na janela"),
            QStringLiteral("Caber na largura"),
            QStringLiteral("Caber na altura")};
}

void GeometryEditing::ComboBox2Change(const QString& zoomText) {
    // Items 5 to 7 pick a fit mode. The percentage items (0 to 4) and typed text (-1) fall to the
    // zoom-factor branch. The text is trimmed first, so " 75 " zooms to 0.75.
    const int index = int(zoomItems().indexOf(zoomText.trimmed()));
    if (index == 5)
        m_view.setAutoSize(ImageView::FitWindow);
    else if (index == 6)
        m_view.setAutoSize(ImageView::FitWidth);
    else if (index == 7)
        m_view.setAutoSize(ImageView::FitHeight);
    else {
        m_view.setAutoSize(ImageView::ZoomFactor);
        bool ok = false;
        const int percent = zoomText.trimmed().toInt(&ok);
        // Text that is not a positive whole number, such as "abc" or "0", switches to zoom-factor
        // mode but keeps the current factor.
        if (ok && percent > 0)
            m_view.ZoomTo(percent / 100.0);
    }
}

void GeometryEditing::turn() {
    if (!m_view.hasImage())
        return;
    emit changing();
    // The height is read before the turn, because afterwards it is the width. On a 400 x 300
    // picture, the item point (10, 20) goes to (300 - 20, 10) = (280, 10).
    const int h = m_view.ImageHeight();
    Step step(m_history, kTurnText);
    {
        // The busy cursor covers only the pixel work. It is gone before the items move and the
        // view repaints.
        BusyCursor busy;
        m_view.Rotate(270.0);
    }
    step.push(PictureStep::quarterTurn(kTurnText, m_view));
    // A quarter turn clockwise: (x, y) goes to (H - y, x).
    m_layer.followPicture(QTransform(0, 1, -1, 0, h, 0));
    showSizes();
    m_view.Refresh();
    emit geometryChanged();
}

void GeometryEditing::mirror() {
    if (!m_view.hasImage())
        return;
    emit changing();
    // The mirror maps x to w - x and keeps y: on a picture 400 wide, an item at x = 10 lands at x
    // = 390.
    const int w = m_view.ImageWidth();
    Step step(m_history, kMirrorText);
    {
        BusyCursor busy;
        m_view.Mirror();
    }
    step.push(PictureStep::mirror(kMirrorText, m_view));
    m_layer.followPicture(QTransform(-1, 0, 0, 1, w, 0));
    m_view.Refresh();
    emit geometryChanged();
}

void GeometryEditing::layCropFrame() {
    if (!m_view.hasImage())
        return;
    const int w = m_view.ImageWidth(), h = m_view.ImageHeight();
    // The frame is an ordinary rectangle item one pixel in from every edge: on 400 x 300 it starts
    // at (1, 1) and is 398 x 298. It is selected on the current layer, ready to be adjusted.
    const int id = m_layer.AppendItem(tool::Rectangle, QRect(1, 1, w - 2, h - 2), {}, 1, 1);
    m_layer.SelectItem(m_layer.CurrentLayer(), id);
    setCropFrame(id);
    m_view.Refresh();
}

void GeometryEditing::setCropFrame(int id) {
    // Comparing before and after makes cropEnabledChanged fire only when the id crosses between 0
    // and a frame, not when one frame id replaces another.
    const bool before = cropEnabled();
    m_cropFrame = id;
    if (before != cropEnabled())
        emit cropEnabledChanged(cropEnabled());
}

void GeometryEditing::forgetCropFrame() {
    setCropFrame(0);
}

void GeometryEditing::sbCropFinalClick() {
    // No frame id, or an id whose item is no longer on the current layer, gives no rectangle, and
    // the stale id is then dropped.
    const std::optional<ItemRect> r =
        m_cropFrame ? m_layer.GetItemRect(m_layer.CurrentLayer(), m_cropFrame) : std::nullopt;
    if (!r || !m_view.hasImage()) {
        setCropFrame(0);
        m_dialogs.message(
            m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("Não há moldura de corte na imagem. Use o botão \"Redimensionar\" para "
                           "colocar a moldura e ajuste-a antes de cortar."));
        return;
    }
    // A frame moved partly off the picture cuts what of it lies on the picture.
    const QRect area =
        QRect(r->left, r->top, r->right - r->left, r->bottom - r->top).intersected(m_view.image().rect());
    // Example: on a 400 x 300 picture, a frame from (-50, 20) to (150, 220) gives the area at (0,
    // 20), 150 x 200. A frame wholly off the picture gives an empty area; the frame is kept so it
    // can be moved back.
    if (area.isEmpty()) {
        m_dialogs.message(m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("A moldura de corte está fora da imagem: nada foi cortado."));
        return;
    }
    emit changing();
    Step step(m_history, kCropText);
    try {
        BusyCursor busy;
        // The pixels before the cut are copied only when a history records the step.
        const QImage before = step.recorded() ? m_view.image() : QImage();
        m_view.Crop(area.x(), area.y(), area.width(), area.height());
        // The lambda keeps the area by value, so the step can repeat the same cut on the view.
        if (step.recorded())
            step.push(PictureStep::replaced(kCropText, m_view, before, [area](ImageView& v) {
                v.Crop(area.x(), area.y(), area.width(), area.height());
            }));
    } catch (const Error& e) {
        // A failed cut returns before the frame is removed or the items move, so the frame stays
        // for another try.
        m_dialogs.error(m_window, e.message());
        return;
    }
    // Only the frame goes; other items selected with it stay.
    m_layer.RemoveItem(m_layer.CurrentLayer(), m_cropFrame);
    // Items shift by the cut-off corner: with the area at (0, 20), a point at (10, 30) moves to
    // (10, 10).
    m_layer.followPicture(QTransform::fromTranslate(-area.x(), -area.y()));
    setCropFrame(0);
    showSizes();
    m_view.Refresh();
    emit geometryChanged();
}

QSize GeometryEditing::newSize(const QSize& current, int percent) {
    // Integer percentages truncate, and the product is taken in 64 bits so large widths cannot
    // overflow int. For example, 801 at 50 gives 400, and 1 at 50 gives 0, which is raised to 1.
    return {std::max(1, int(qint64(current.width()) * percent / 100)),
            std::max(1, int(qint64(current.height()) * percent / 100))};
}

void GeometryEditing::showSizes() {
    const QSize current(m_view.ImageWidth(), m_view.ImageHeight());
    m_current = text(current);
    m_resized = text(newSize(current, m_percent));
    emit sizesChanged(m_current, m_resized);
}

void GeometryEditing::JvPanelPageResolucaoShow() {
    showSizes();
}

void GeometryEditing::edTamanhoNovoChange(int percent) {
    // Values outside 1 to 200 are pulled in: 250 becomes 200 and 0 becomes 1.
    m_percent = std::clamp(percent, 1, 200);
    showSizes();
}

void GeometryEditing::JvXPButton6Click() {
    if (!m_view.hasImage())
        return;
    const QSize current(m_view.ImageWidth(), m_view.ImageHeight());
    const QSize resized = newSize(current, m_percent);
    // At 100 percent, or when truncation leaves the size unchanged, there is no history step, no
    // item move and no geometryChanged. The percentage is still reset below.
    if (resized != current) {
        emit changing();
        Step step(m_history, kResizeText);
        try {
            BusyCursor busy;
            const QImage before = step.recorded() ? m_view.image() : QImage();
            // The document's scale from before the resize is handed to the step, together with the
            // earlier pixels.
            const double scaleBefore = m_view.document().pixelsPerMm();
            m_view.Resize(resized.width(), resized.height());
            if (step.recorded())
                step.push(PictureStep::replaced(
                    kResizeText, m_view, before,
                    [resized](ImageView& v) { v.Resize(resized.width(), resized.height()); }, scaleBefore));
        } catch (const Error& e) {
            m_dialogs.error(m_window, e.message());
            return;
        }
        // Items scale per axis by new size over old size: 800 x 600 resized to 400 x 300 gives 0.5
        // on each axis.
        m_layer.followPicture(QTransform::fromScale(double(resized.width()) / current.width(),
                                                    double(resized.height()) / current.height()));
        emit geometryChanged();
    }
    m_view.Refresh();
    // Every click returns the percentage to 100 and tells the page, so a second click changes
    // nothing until a new value is entered.
    m_percent = 100;
    emit edTamanhoNovoChanged(100);
    showSizes();
}

void GeometryEditing::pictureStepped() {
    // An undone or redone step can take the frame's item away; its id is then forgotten, which
    // turns the crop off.
    if (m_cropFrame && !m_layer.store().find(m_cropFrame))
        setCropFrame(0);
    showSizes();
}

void GeometryEditing::imageOpened() {
    setCropFrame(0);
    m_percent = 100;
    emit edTamanhoNovoChanged(100);
    showSizes();
}

} // namespace sorvan::editing
