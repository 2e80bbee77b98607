#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QWidget;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
class EditHistory;
class ImageView;
} // namespace sorvan

namespace sorvan::editing {

// Zoom, quarter turn, mirror, the two-step crop and the resize page of the editing view. No widgets:
// the page wires its controls here. The annotation items follow the picture through every change of
// its geometry, so that an arrow keeps pointing at the same cell.
//
// Each turn, mirror, cut and resize is one step of the editor's history, the picture's change with the
// items' following it.
//
// The quarter turn is clockwise (270 degrees in the imaging control's counter-clockwise convention);
// the mirror swaps left and right (a vertical axis through the middle).
class GeometryEditing : public QObject {
    Q_OBJECT
public:
    GeometryEditing(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent = nullptr);
    void setWindow(QWidget* window) { m_window = window; }
    // Where the changes are recorded; null records nothing.
    void setHistory(EditHistory* history) { m_history = history; }
    // A step was undone or redone: the sizes shown follow the picture, and a crop frame taken away with
    // the step is forgotten.
    void pictureStepped();

    // The zoom box's text: an item of the list or a typed percentage (anything else only sets the
    // display to the zoom factor).
    void ComboBox2Change(const QString& text);
    static QStringList zoomItems();

    void turn();         // SBRodar
    void mirror();       // SBFlip
    void layCropFrame(); // SBcrop: the frame over the picture less one pixel at each edge, selected
    // sbCropFinal: cuts the picture to the frame (clipped to the picture) and removes the frame. Without
    // a frame it says so and changes nothing.
    void sbCropFinalClick();
    // Another tool was chosen or an image opened: the frame stays as an ordinary rectangle.
    void forgetCropFrame();
    bool cropEnabled() const { return m_cropFrame != 0; }
    int cropFrame() const { return m_cropFrame; }

    // Resize page.
    void JvPanelPageResolucaoShow();
    void edTamanhoNovoChange(int percent);
    void JvXPButton6Click();
    int edTamanhoNovo() const { return m_percent; }
    QString lbTamanhoAtual() const { return m_current; }
    QString lbTamanhoNovo() const { return m_resized; }
    // Opening an image: sizes of the new picture, percentage 100, no crop frame.
    void imageOpened();
    // The new size for `percent`, never below 1 x 1.
    static QSize newSize(const QSize& current, int percent);

signals:
    void cropEnabledChanged(bool enabled);
    void sizesChanged(const QString& current, const QString& resized);
    void edTamanhoNovoChanged(int percent);
    // The picture's geometry changed (the colour correction takes it as its new base).
    void geometryChanged();
    // The pixels are about to be turned, mirrored, cut or resized (a colour correction still in work
    // lands first).
    void changing();

private:
    void showSizes();
    void setCropFrame(int id);

    ImageView& m_view;
    AnnotationLayer& m_layer;
    Dialogs& m_dialogs;
    QWidget* m_window = nullptr;
    EditHistory* m_history = nullptr;
    int m_cropFrame = 0;
    int m_percent = 100;
    QString m_current, m_resized;
};

} // namespace sorvan::editing
