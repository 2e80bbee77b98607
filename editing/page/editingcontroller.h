#pragma once

#include "data/settings/velmosettings.h"
#include "editing/measure/rulercalibration.h"
#include "editing/page/toolbuttongroups.h"
#include "platform/imaging/imagedocument.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <functional>

class QWidget;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
class EditHistory;
class ImageView;
} // namespace sorvan

namespace sorvan::editing {

class ColourCorrection;
class GeometryEditing;
class ImageSaving;

// What the editing page does with its view `Xpress1` and annotation layer `Notate1`: the tool
// buttons (told apart by their Tag), arrows and pictures placed as picture items, line and fill
// settings of the drawing tools, the favourite picture, copy, paste, delete and Escape, the tool
// defaults at creation, the one-time set-up at the first activation, and opening an image with its
// annotation file, and undo and redo of every change to the picture and its annotations. No widgets: the
// page wires its controls here, and tests drive it directly.
//
// The history of changes ends when another image is opened, the editor is emptied (the exam closed)
// and the picture is saved: the saved file is the new starting point. Its memory bound is the user's
// "UndoMemoryMB", read at each opening.
class EditingController : public QObject {
    Q_OBJECT
public:
    EditingController(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, data::UserStore store,
                      QObject* parent = nullptr);

    ~EditingController() override;

    // Owner of the boxes and choices shown (the page's window); may be null.
    void setWindow(QWidget* window);

    // Zoom and geometry, colour correction and saving of the picture in the view.
    GeometryEditing& geometryEditing() { return *m_geometryEditing; }
    ColourCorrection& colourCorrection() { return *m_colourCorrection; }
    ImageSaving& saving() { return *m_saving; }
    // `sbCropFinal`.
    void sbCropFinalClick();

    // Undo and redo ("Desfazer", "Refazer"): the picture and the items as before or after the step.
    EditHistory& history() { return *m_history; }
    void undo();
    void redo();

    ToolButtonGroups& buttons() { return m_buttons; }
    const ToolButtonGroups& buttons() const { return m_buttons; }
    // The hidden loader through which arrows and pictures reach the layer.
    ImageDocument& IXDibLoader() { return m_loader; }
    // The arrow bitmap (imSeta).
    const QImage& imSeta() const { return m_arrow; }

    // Tool defaults as the main window is created, and the palette switched on.
    void setUpAtCreation();
    // Once per run, at the main window's first activation: the layer is bound to the view with an
    // empty layer, both switches on, and the palette menus are built. Later calls do nothing.
    void firstActivation();
    bool firstActivationDone() const { return m_firstActivationDone; }
    // The main window closes: the layer lets go of the view.
    void shutDown();

    // Opens an image in the view (the page is shown by the caller): loads it, binds the layer with an
    // empty layer, offers the annotation file and resets the tools. An image that cannot be read is
    // reported and the view keeps what it showed; an annotation file that cannot be read is reported
    // and the image stays open without annotations.
    void AbrirImagemNoEditor(const QString& path);
    // No image and no annotations (the exam was closed).
    void LimparEditor();

    // Every tool button (SBSetaClick): the pressed button's Tag decides.
    void SBSetaClick(const QString& button);
    // A press on the view (`imagePos` in image pixels): places an arrow while an arrow button is down.
    void Xpress1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF& imagePos);

    // Line and fill settings of the drawing tools (items already drawn keep theirs).
    void SBcorLinhaClick();
    void SBcorPreenchimentoClick();
    QColor lineColour() const { return m_lineColour; }
    QColor fillColour() const { return m_fillColour; }
    // The width box's text: a text that is not a whole number is width 0 (a one-pixel line).
    void edLarguraChange(const QString& text);
    void ComboBox3Change(int index);
    void ComboBoxEx1Change(int index);

    // Arrow size, `sdTamanho` 1 to 3.
    int sdTamanho() const { return m_arrowSize; }
    void setSdTamanho(int value) { m_arrowSize = value; }

    // The favourite picture (imConfig) and its per-user value "imConfigurada".
    const QString& imConfig() const { return m_favourite; }
    void JvPanelPageObjetosShow();
    void imConfigClick();
    void Apontarparaoutraimagem1Click();

    // "Calibrar régua...": the scale of the capture device that took the picture shown, from the ruler
    // selected (or the last one drawn) and the length the user types, kept for that device at the
    // picture's resolution. `devices` names the capture devices and the one in use (the window's
    // capture pages know them); without it no device is offered.
    void setCaptureDevices(std::function<CaptureDevices()> devices) { m_captureDevices = std::move(devices); }
    void calibrarReguaClick();
    // The length in image pixels of the ruler selected, else of the last ruler drawn; 0 without one.
    double rulerLength() const;

    // Selection, copy, paste, delete, Escape.
    void Notate1AnnotateEvent(int lType, int lData);
    void sbCopiarClick();
    void sbColarClick();
    bool copyEnabled() const { return m_copyEnabled; }
    bool pasteEnabled() const { return m_pasteEnabled; }
    void deleteSelected();
    void escapePressed();

signals:
    void lineColourChanged(const QColor& colour);
    void fillColourChanged(const QColor& colour);
    void copyEnabledChanged(bool enabled);
    void pasteEnabledChanged(bool enabled);
    void imConfigChanged(const QString& path);

private:
    // Shows `path` in the view; a file the view cannot open is reported and false returned.
    bool showFile(const QString& path);
    void resetTools();
    void selectTool(int tool);
    void insertPicture(const QString& file);
    void placeArrow(const QPointF& imagePos, double angle);
    void showFavourite(const QString& path);
    void setCopyEnabled(bool enabled);

    ImageView& m_view;
    AnnotationLayer& m_layer;
    Dialogs& m_dialogs;
    data::UserStore m_store;
    QWidget* m_window = nullptr;
    ToolButtonGroups m_buttons;
    ImageDocument m_loader;
    QImage m_arrow;
    bool m_firstActivationDone = false;
    QColor m_lineColour = Qt::blue;
    QColor m_fillColour = QColor(0xC0, 0xC0, 0xC0);
    int m_arrowSize = 3;
    QString m_favourite;
    bool m_copyEnabled = false;
    bool m_pasteEnabled = false;
    EditHistory* m_history = nullptr;
    GeometryEditing* m_geometryEditing = nullptr;
    ColourCorrection* m_colourCorrection = nullptr;
    ImageSaving* m_saving = nullptr;
    std::function<CaptureDevices()> m_captureDevices;
};

} // namespace sorvan::editing
