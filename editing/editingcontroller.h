#pragma once

#include "data/settings/velmosettings.h"
#include "editing/toolbuttongroups.h"
#include "platform/imaging/imagedocument.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>

class QWidget;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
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
// annotation file. No widgets: the page wires its controls here, and tests drive it directly.
class EditingController : public QObject {
    Q_OBJECT
public:
    EditingController(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, data::UserStore store,
                      QObject* parent = nullptr);

    ~EditingController() override;

    // Owner of the boxes and choices shown (the page's window); may be null.
    void setJanela(QWidget* janela);

    // Zoom and geometry, colour correction and saving of the picture in the view.
    GeometryEditing& geometria() { return *m_geometria; }
    ColourCorrection& cor() { return *m_cor; }
    ImageSaving& salvar() { return *m_salvar; }
    // The stored file was rewritten (the colour grid's "Salvar"): the view shows it again, with the
    // annotations kept.
    void recarregar(const QString& caminho);
    // `sbCropFinal`.
    void sbCropFinalClick();

    ToolButtonGroups& botoes() { return m_botoes; }
    const ToolButtonGroups& botoes() const { return m_botoes; }
    // The hidden loader through which arrows and pictures reach the layer.
    ImageDocument& IXDibLoader() { return m_loader; }
    // The arrow bitmap (imSeta).
    const QImage& imSeta() const { return m_seta; }

    // Tool defaults as the main window is created, and the palette switched on.
    void configurarNaCriacao();
    // Once per run, at the main window's first activation: the layer is bound to the view with an
    // empty layer, both switches on, and the palette menus are built. Later calls do nothing.
    void primeiraAtivacao();
    bool primeiraAtivacaoFeita() const { return m_primeiraAtivacaoFeita; }
    // The main window closes: the layer lets go of the view.
    void desligar();

    // Opens an image in the view (the page is shown by the caller): loads it, binds the layer with an
    // empty layer, offers the annotation file and resets the tools. An image that cannot be read is
    // reported and the view keeps what it showed; an annotation file that cannot be read is reported
    // and the image stays open without annotations.
    void AbrirImagemNoEditor(const QString& caminho);
    // No image and no annotations (the exam was closed).
    void LimparEditor();

    // Every tool button (SBSetaClick): the pressed button's Tag decides.
    void SBSetaClick(const QString& botao);
    // A press on the view (`imagePos` in image pixels): places an arrow while an arrow button is down.
    void Xpress1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF& imagePos);

    // Line and fill settings of the drawing tools (items already drawn keep theirs).
    void SBcorLinhaClick();
    void SBcorPreenchimentoClick();
    QColor corLinha() const { return m_corLinha; }
    QColor corPreenchimento() const { return m_corPreenchimento; }
    // The width box's text: a text that is not a whole number is width 0 (a one-pixel line).
    void edLarguraChange(const QString& texto);
    void ComboBox3Change(int indice);
    void ComboBoxEx1Change(int indice);

    // Arrow size, `sdTamanho` 1 to 3.
    int sdTamanho() const { return m_tamanho; }
    void setSdTamanho(int valor) { m_tamanho = valor; }

    // The favourite picture (imConfig) and its per-user value "imConfigurada".
    const QString& imConfig() const { return m_favorita; }
    void JvPanelPageObjetosShow();
    void imConfigClick();
    void Apontarparaoutraimagem1Click();

    // Selection, copy, paste, delete, Escape.
    void Notate1AnnotateEvent(int lType, int lData);
    void sbCopiarClick();
    void sbColarClick();
    bool copiarHabilitado() const { return m_copiar; }
    bool colarHabilitado() const { return m_colar; }
    void excluirSelecionados();
    void teclaEscape();

signals:
    void corLinhaAlterada(const QColor& cor);
    void corPreenchimentoAlterada(const QColor& cor);
    void copiarHabilitadoAlterado(bool habilitado);
    void colarHabilitadoAlterado(bool habilitado);
    void imConfigAlterado(const QString& caminho);

private:
    void redefinirFerramentas();
    void selecionarFerramenta(int tool);
    void inserirImagem(const QString& arquivo);
    void colocarSeta(const QPointF& imagePos, double angulo);
    void mostrarFavorita(const QString& caminho);
    void setCopiar(bool habilitado);

    ImageView& m_view;
    AnnotationLayer& m_layer;
    Dialogs& m_dialogs;
    data::UserStore m_store;
    QWidget* m_janela = nullptr;
    ToolButtonGroups m_botoes;
    ImageDocument m_loader;
    QImage m_seta;
    bool m_primeiraAtivacaoFeita = false;
    QColor m_corLinha = Qt::blue;
    QColor m_corPreenchimento = QColor(0xC0, 0xC0, 0xC0);
    int m_tamanho = 3;
    QString m_favorita;
    bool m_copiar = false;
    bool m_colar = false;
    GeometryEditing* m_geometria = nullptr;
    ColourCorrection* m_cor = nullptr;
    ImageSaving* m_salvar = nullptr;
};

} // namespace sorvan::editing
