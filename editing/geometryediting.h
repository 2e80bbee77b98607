#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QWidget;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
class ImageView;
} // namespace sorvan

namespace sorvan::editing {

// Zoom, quarter turn, mirror, the two-step crop and the resize page of the editing view. No widgets:
// the page wires its controls here. The annotation items follow the picture through every change of
// its geometry, so that an arrow keeps pointing at the same cell.
//
// The quarter turn is clockwise (270 degrees in the imaging control's counter-clockwise convention);
// the mirror swaps left and right (a vertical axis through the middle).
class GeometryEditing : public QObject {
    Q_OBJECT
public:
    GeometryEditing(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent = nullptr);
    void setJanela(QWidget* janela) { m_janela = janela; }

    // The zoom box's text: an item of the list or a typed percentage (anything else only sets the
    // display to the zoom factor).
    void ComboBox2Change(const QString& texto);
    static QStringList itensZoom();

    void girar();        // SBRodar
    void espelhar();     // SBFlip
    void molduraCorte(); // SBcrop: the frame over the picture less one pixel at each edge, selected
    // sbCropFinal: cuts the picture to the frame (clipped to the picture) and removes the frame. Without
    // a frame it says so and changes nothing.
    void sbCropFinalClick();
    // Another tool was chosen or an image opened: the frame stays as an ordinary rectangle.
    void esquecerMoldura();
    bool corteHabilitado() const { return m_moldura != 0; }
    int moldura() const { return m_moldura; }

    // Resize page.
    void JvPanelPageResolucaoShow();
    void edTamanhoNovoChange(int percentual);
    void JvXPButton6Click();
    int edTamanhoNovo() const { return m_percentual; }
    QString lbTamanhoAtual() const { return m_atual; }
    QString lbTamanhoNovo() const { return m_novo; }
    // Opening an image: sizes of the new picture, percentage 100, no crop frame.
    void imagemAberta();
    // The new size for `percentual`, never below 1 x 1.
    static QSize novoTamanho(const QSize& atual, int percentual);

signals:
    void corteHabilitadoAlterado(bool habilitado);
    void tamanhosAlterados(const QString& atual, const QString& novo);
    void edTamanhoNovoAlterado(int percentual);
    // The picture's geometry changed (the colour correction takes it as its new base).
    void geometriaAlterada();
    // The pixels are about to be turned, mirrored, cut or resized (a colour correction still in work
    // lands first).
    void alterando();

private:
    void mostrarTamanhos();
    void setMoldura(int id);

    ImageView& m_view;
    AnnotationLayer& m_layer;
    Dialogs& m_dialogs;
    QWidget* m_janela = nullptr;
    int m_moldura = 0;
    int m_percentual = 100;
    QString m_atual, m_novo;
};

} // namespace sorvan::editing
