/*
 * Shows an ImageDocument in a graphics view. The document holds the picture and a single
 * PictureItem in the scene draws it. Each imageChanged from the document passes through
 * onImageChanged, which hands the pixels to the item, sets the scene rect and reapplies the scale.
 * applyDisplay turns the display mode (fit window, width or height, or a free factor) into a
 * uniform view transform, and resizes reapply it in the fitted modes. Presses and keys are
 * re-emitted, presses in picture coordinates, before the view's own handling, and pixel-rewriting
 * operations first empty the item so that the document's copy is not shared.
 */
#include "platform/imaging/imageview.h"

#include "platform/error.h"
#include "platform/imaging/pictureitem.h"
#include "platform/imaging/viewtoolwindow.h"

#include <QGraphicsScene>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace sorvan {

namespace {
// Every displayed scale is clamped to 1%..3200%, whether it comes from fitting or from ZoomTo.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 32.0;
} // namespace

ImageView::ImageView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("ImageView"));
    setAccessibleName(QStringLiteral("Imagem"));
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    m_picture = new PictureItem;
    scene->addItem(m_picture);
    // The scene rect stays empty until a picture arrives; onImageChanged then sets it to the
    // picture's pixel rectangle, so scene coordinates are picture pixels.
    scene->setSceneRect(QRectF());
    setBackgroundBrush(m_document.BackColor());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // Anchoring at the centre keeps the middle of the view in place when the transform or the
    // window size changes.
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    connect(&m_document, &ImageDocument::imageChanged, this, &ImageView::onImageChanged);
}

ImageView::~ImageView() {
    // destroying is emitted first, while the view is still whole, so that listeners can let go of
    // it before the tool window is deleted.
    emit destroying();
    delete m_toolWindow;
}

// Reports whether Qt's readers cover PNG, BMP, GIF and TIFF. On false, m_initializeError names the
// missing formats, for example only "TIFF" when just that reader is absent.
bool ImageView::Initialize() {
    m_initializeError.clear();
    QStringList missing;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* format : {"png", "bmp", "gif", "tiff"})
        if (!formats.contains(format))
            missing << QString::fromLatin1(format).toUpper();
    if (!missing.isEmpty())
        m_initializeError = QStringLiteral("O visualizador de imagens não consegue ler os formatos: %1.")
                                .arg(missing.join(QStringLiteral(", ")));
    return m_initializeError.isEmpty();
}

void ImageView::setFileName(const QString& path) {
    m_document.setFileName(path);
}

// Runs for every document change, including those the view starts itself. The item receives a
// QImage that shares the document's pixels.
void ImageView::onImageChanged() {
    m_picture->setImage(m_document.image());
    scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(m_document.image().size())));
    applyDisplay();
    emit imageChanged();
}

void ImageView::Mirror() {
    // The picture item lets go of its copy first, so that the document can mirror the pixels in place.
    m_picture->setImage(QImage());
    m_document.Mirror(); // ends in onImageChanged(), which hands the picture back to the item
}

void ImageView::paintIntoImage(const std::function<void(QPainter&)>& paint) {
    // As for a mirror: the picture item lets go of its copy, so that the painter works on the pixels.
    m_picture->setImage(QImage());
    m_document.paintInPlace(paint); // ends in onImageChanged()
}

void ImageView::setBackColor(const QColor& color) {
    m_document.setBackColor(color);
    // The document keeps the colour for the corners uncovered by turns, and the brush paints the
    // same colour around the picture.
    setBackgroundBrush(color);
}

void ImageView::setAutoSize(int mode) {
    if (mode != FitWindow && mode != ZoomFactor && mode != FitWidth && mode != FitHeight)
        return; // the editor only uses the four modes; anything else keeps the current one
    m_mode = mode;
    applyDisplay();
}

void ImageView::ZoomTo(double factor) {
    // The negated test also refuses NaN, which a plain factor <= 0 test would let through.
    if (!(factor > 0))
        return;
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    m_mode = ZoomFactor;
    applyDisplay();
}

double ImageView::zoomFactor() const {
    // The scale shown is the transform's horizontal factor, which applyDisplay always sets equal
    // to the vertical one.
    return transform().m11();
}

double ImageView::fitScale() const {
    const QSize image = m_document.image().size();
    // With no picture loaded, the scale is 1, which also avoids dividing by a zero width.
    if (image.isEmpty())
        return 1.0;
    const QSize area = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const double byWidth = double(area.width()) / image.width();
    const double byHeight = double(area.height()) / image.height();
    switch (m_mode) {
    case FitWindow:
        return std::min(byWidth, byHeight);
    // Example: a 1000x2000 picture in an 800x600 area has byWidth 0.8, which makes it 1600 high,
    // more than 600, so the scale becomes (800 - bar) / 1000.
    case FitWidth:
        // A picture taller than the window gets a vertical scroll bar, which takes its share of width.
        return image.height() * byWidth > area.height() ? double(area.width() - bar) / image.width()
                                                        : byWidth;
    case FitHeight:
        // FitHeight mirrors FitWidth: a picture that is wider than the area at full height gets a
        // horizontal bar, which takes its share of height.
        return image.width() * byHeight > area.width() ? double(area.height() - bar) / image.height()
                                                       : byHeight;
    default:
        return m_zoom;
    }
}

void ImageView::applyDisplay() {
    // The clamp also covers fitted scales, so a tiny window cannot produce a zero or negative
    // scale from area - bar.
    const double scale = std::clamp(fitScale(), kMinZoom, kMaxZoom);
    // Fitting the whole window needs no scroll bars; FitWidth keeps only the vertical bar and
    // FitHeight only the horizontal one.
    if (m_mode == FitWindow) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setHorizontalScrollBarPolicy(m_mode == FitWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(m_mode == FitHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    setTransform(QTransform::fromScale(scale, scale));
    // Anything that maps picture points with mapToView must remap after this, since the scale may
    // have moved.
    emit displayChanged();
}

void ImageView::Refresh() {
    viewport()->update();
}

void ImageView::setMousePointer(int pointer) {
    m_pointer = pointer;
    updateCursor();
}

void ImageView::setViewTool(ViewTool tool) {
    m_viewTool = tool;
    setDragMode(tool == ViewTool::Pan ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
    updateCursor();
    emit viewToolChanged(tool);
}

void ImageView::updateCursor() {
    // The arrow-placing pointer takes priority over the cursor of the current view tool.
    if (m_pointer == PlaceArrowPointer)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_viewTool == ViewTool::Pan)
        viewport()->setCursor(Qt::OpenHandCursor);
    else if (m_viewTool == ViewTool::Zoom)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void ImageView::ShowToolWindow() {
    // The tool window is created on first use and then reused; the destructor deletes it.
    if (!m_toolWindow)
        m_toolWindow = new ViewToolWindow(*this);
    m_toolWindow->show();
    m_toolWindow->raise();
}

QPointF ImageView::mapToImage(const QPointF& viewportPos) const {
    // viewportTransform includes both the scroll position and the scale, so its inverse turns a
    // viewport point into picture pixels.
    return viewportTransform().inverted().map(viewportPos);
}

QPointF ImageView::mapToView(const QPointF& imagePos) const {
    return viewportTransform().map(imagePos);
}

QRectF ImageView::mapToView(const QRectF& imageRect) const {
    return viewportTransform().mapRect(imageRect);
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // A fitted mode depends on the window size and is recomputed; a fixed factor keeps its scale,
    // and only what is visible shifts.
    if (m_mode != ZoomFactor)
        applyDisplay();
    else
        emit displayChanged();
}

void ImageView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    emit displayChanged();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    const QPointF imagePos = mapToImage(event->position());
    // MouseDown goes out before any tool handling, in picture pixels, so listeners see every
    // press, including those the zoom tool or arrow pointer then consumes.
    emit MouseDown(event->button(), event->modifiers(), imagePos);
    if (m_pointer == PlaceArrowPointer) {
        event->accept();
        return;
    }
    if (m_viewTool == ViewTool::Zoom) {
        // Zoom about the pressed point: left button in, any other out.
        const double factor = event->button() == Qt::LeftButton ? 1.5 : 1.0 / 1.5;
        const double current = zoomFactor();
        ZoomTo(current * factor);
        // Centring after the zoom puts the pressed picture point in the middle of the view.
        centerOn(imagePos);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void ImageView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // Ctrl + wheel zooms about the point under the mouse, which stays where it is.
    const QPointF under = mapToImage(event->position());
    // A standard wheel notch is 120 units and each notch scales by 1.25, so two notches multiply
    // the scale by 1.5625 and minus one notch by 0.8.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    ZoomTo(zoomFactor() * std::pow(1.25, steps));
    // After the zoom, the point that was under the mouse has moved on screen by drift; scrolling
    // by the same amount brings it back under the cursor.
    const QPointF drift = mapToView(under) - event->position();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(drift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(drift.y()));
    event->accept();
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    emit KeyPress(event->key(), event->text());
    // The key reaches the view's own handling after KeyPress is emitted, so the view's usual key
    // behaviour, such as scrolling, still applies.
    QGraphicsView::keyPressEvent(event);
}

} // namespace sorvan
