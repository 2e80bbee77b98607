#pragma once

#include "platform/imaging/imagedocument.h"
#include "platform/imaging/viewtoolwindow.h"

#include <QGraphicsView>
#include <QPointer>

namespace sorvan {

class PictureItem;

// The image view of the editing page: shows one picture (its ImageDocument) with scroll bars on a
// silver background, smoothly scaled, in one of the display modes below. Its scene is the picture's
// pixel grid: scene coordinates are image pixel coordinates, which is what the annotation layer
// bound to the view draws in. mapToImage() and mapToView() convert between viewport pixels and image
// pixels; every function says which of the two it takes.
//
// The operation names follow the imaging control the laboratory's program was written against
// (FileName, ZoomTo, AutoSize, SaveFile ...). Failures throw sorvan::Error and leave the view as it was.
class ImageView : public QGraphicsView {
    Q_OBJECT
public:
    // Display modes (AutoSize).
    enum DisplayMode { FitWindow = 4, ZoomFactor = 5, FitWidth = 6, FitHeight = 7 };
    // Mouse pointers (MousePointer).
    enum Pointer { NormalPointer = 0, PlaceArrowPointer = 19 };
    // Tools of the floating tool window that take the mouse from the annotation layer.
    enum class ViewTool { None, Pan, Zoom };

    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // Checks that the view can show the laboratory's pictures (the picture formats it must read).
    // Returns false, with initializeError() saying why, when it cannot.
    bool Initialize();
    const QString& initializeError() const { return m_initializeError; }

    ImageDocument& document() { return m_document; }
    const ImageDocument& document() const { return m_document; }

    // Loading and the picture (see ImageDocument).
    void setFileName(const QString& path);
    const QString& FileName() const { return m_document.FileName(); }
    bool hasImage() const { return m_document.hasImage(); }
    const QImage& image() const { return m_document.image(); }
    void setImage(const QImage& image) { m_document.setImage(image); }
    void clear() { m_document.clear(); }
    int ImageWidth() const { return m_document.ImageWidth(); }
    int ImageHeight() const { return m_document.ImageHeight(); }
    QImage CopyBitmap() const { return m_document.CopyBitmap(); }
    void Rotate(double degrees) { m_document.Rotate(degrees); }
    void Mirror();
    // Paints on the picture's own pixels (see ImageDocument::paintInPlace).
    void paintIntoImage(const std::function<void(QPainter&)>& paint);
    void Crop(int x, int y, int width, int height) { m_document.Crop(x, y, width, height); }
    void Resize(int width, int height) { m_document.Resize(width, height); }
    void AdjustBrightness(qint16 value) { m_document.AdjustBrightness(value); }
    void AdjustContrast(qint16 value) { m_document.AdjustContrast(value); }
    void AdjustGamma(float gamma) { m_document.AdjustGamma(gamma); }
    void AdjustHSL(qint16 hue, qint16 saturation, qint16 lightness) {
        m_document.AdjustHSL(hue, saturation, lightness);
    }

    // Saving (see ImageDocument).
    const QString& SaveFileName() const { return m_document.SaveFileName(); }
    void setSaveFileName(const QString& path) { m_document.setSaveFileName(path); }
    int SaveFileType() const { return m_document.SaveFileType(); }
    void setSaveFileType(int type) { m_document.setSaveFileType(type); }
    void SaveFile() const { m_document.SaveFile(); }

    // The colour around the picture, also the fill of corners uncovered by a turn.
    QColor BackColor() const { return m_document.BackColor(); }
    void setBackColor(const QColor& color);

    // Display: AutoSize is the display mode; ZoomTo sets display mode 5 with the given factor
    // (1.0 = 100 %). zoomFactor() is the scale shown now, whatever the mode.
    int AutoSize() const { return m_mode; }
    void setAutoSize(int mode);
    void ZoomTo(double factor);
    double zoomFactor() const;
    void Refresh();

    // The handle an annotation layer binds to.
    ImageView* WindowHandle() { return this; }

    int MousePointer() const { return m_pointer; }
    void setMousePointer(int pointer);

    // Opens the small floating window with the view's own tools (pointer, pan, zoom, fit).
    void ShowToolWindow();
    ViewToolWindow* toolWindow() const { return m_toolWindow; }
    ViewTool viewTool() const { return m_viewTool; }
    void setViewTool(ViewTool tool);
    // True while the view itself answers the mouse (a view tool, or the "place an arrow" pointer):
    // the annotation layer then leaves mouse input alone.
    bool ownsMouse() const { return m_viewTool != ViewTool::None || m_pointer == PlaceArrowPointer; }

    // Coordinates: viewport pixels <-> image pixels.
    QPointF mapToImage(const QPointF& viewportPos) const;
    QPointF mapToView(const QPointF& imagePos) const;
    QRectF mapToView(const QRectF& imageRect) const;

signals:
    // A mouse button went down on the picture area; `imagePos` in image pixels. Sent for every press
    // the annotation layer does not take (always while MousePointer is 19 or a view tool is active).
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF& imagePos);
    // A key was typed on the view (`key` as Qt::Key, `text` the character typed, if any).
    void KeyPress(int key, const QString& text);
    // The picture changed (loaded, replaced, turned ...).
    void imageChanged();
    // The scale or the visible part changed.
    void displayChanged();
    // The view's own mouse tool changed (from its tool window or from the program).
    void viewToolChanged(ImageView::ViewTool tool);
    // Sent first thing when the view is destroyed, while its scene still holds whatever was bound to it.
    void destroying();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onImageChanged();
    void applyDisplay();
    double fitScale() const;
    void updateCursor();

    ImageDocument m_document;
    PictureItem* m_picture = nullptr; // owned by the scene
    int m_mode = ZoomFactor;
    double m_zoom = 1.0;
    int m_pointer = NormalPointer;
    ViewTool m_viewTool = ViewTool::None;
    QPointer<ViewToolWindow> m_toolWindow;
    QString m_initializeError;
};

} // namespace sorvan
