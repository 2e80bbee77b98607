/*
 * Connects the editing window's tool buttons, the image view, the annotation layer and the
 * dialogs. Button clicks arrive from the button groups as names, and each name's tag becomes a
 * layer tool, a geometry operation, a picture to insert or an armed arrow. While an arrow button
 * is down, presses on the view place arrows. GeometryEditing, ColourCorrection and ImageSaving are
 * owned here and wired so that a correction in work lands before a geometry change or a save, and
 * the picture those leave becomes the new colour base.
 */
#include "editing/editingcontroller.h"

#include "catalogue/filing/names.h"
#include "catalogue/model/examcatalogue.h"
#include "editing/colourcorrection.h"
#include "editing/geometryediting.h"
#include "editing/imagesaving.h"
#include "editing/paleta.h"
#include "editing/seta.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"

#include <QFileInfo>
#include <cmath>

namespace sorvan::editing {

namespace {

const QString kFiltroImagens =
    QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;Todos os arquivos (*)");

// The six tools that draw lines, in the order their width is set.
constexpr int kFerramentasDeLinha[] = {tool::Line,    tool::Freehand, tool::Rectangle,
                                       tool::Ellipse, tool::Polygon,  tool::Polyline};
// The tools with an area: fill colour, back style and hatching.
constexpr int kFerramentasDeArea[] = {tool::Rectangle, tool::Ellipse, tool::Polygon};

} // namespace

EditingController::EditingController(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs,
                                     data::UserStore store, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs), m_store(std::move(store)),
      m_seta(desenharSeta()) {
    m_loader.setObjectName(QStringLiteral("IXDibLoader"));

    using G = ToolButtonGroups;
    // Each pair is a button name and its tag; in SBSetaClick the tag, not the name, picks the
    // action.
    const std::pair<const char*, int> desenho[] = {{"SBSeta", 0},     {"SBLapis", 1},    {"SBLinha", 2},
                                                   {"SBLetra", 3},    {"SBCarimbo", 4},  {"SBCirculo", 5},
                                                   {"SBQuadrado", 6}, {"SBPoligono", 7}, {"SBMultiLinha", 8}};
    for (const auto& [nome, tag] : desenho)
        m_botoes.adicionar(QString::fromLatin1(nome), tag, G::Desenho);
    m_botoes.adicionar(QStringLiteral("SpeedButton1"), 0, G::Objetos);
    m_botoes.adicionar(QStringLiteral("SBRegua"), 10, G::Objetos);
    // SBApontador2 gets tag 12 and the other seven get 11; SBSetaClick handles both tags alike.
    for (int i = 1; i <= 8; ++i)
        m_botoes.adicionar(QStringLiteral("SBApontador%1").arg(i), i == 2 ? 12 : 11, G::Objetos);
    m_botoes.adicionar(QStringLiteral("SBcrop"), 17, G::Desenho);
    m_botoes.adicionar(QStringLiteral("SBImagem"), 9, G::Avulso);
    m_botoes.adicionar(QStringLiteral("SBJanela"), 16, G::Avulso);
    m_botoes.adicionar(QStringLiteral("SBRodar"), 13, G::Avulso);
    m_botoes.adicionar(QStringLiteral("SBFlip"), 14, G::Avulso);
    // Both tag 0 buttons start pressed, one in each group, which is the state the default case of
    // SBSetaClick restores.
    m_botoes.abaixar(QStringLiteral("SBSeta"));
    m_botoes.abaixar(QStringLiteral("SpeedButton1"));
    connect(&m_botoes, &ToolButtonGroups::clicado, this, [this](const QString& nome) { SBSetaClick(nome); });

    m_geometria = new GeometryEditing(m_view, m_layer, m_dialogs, this);
    m_cor = new ColourCorrection(m_view, this);
    m_salvar = new ImageSaving(m_view, m_layer, m_dialogs, this);
    // A turn, mirror, cut, resize or save makes the picture shown the base of colour corrections.
    connect(m_geometria, &GeometryEditing::geometriaAlterada, m_cor, &ColourCorrection::novaBase);
    connect(m_salvar, &ImageSaving::salvo, m_cor, &ColourCorrection::novaBase);
    // They work on the picture the user last asked for: a correction still in work lands first.
    connect(m_geometria, &GeometryEditing::alterando, m_cor, &ColourCorrection::concluir);
    connect(m_salvar, &ImageSaving::gravando, m_cor, &ColourCorrection::concluir);

    connect(&m_layer, &AnnotationLayer::OnAnnotateEvent, this, &EditingController::Notate1AnnotateEvent);
    connect(&m_layer, &AnnotationLayer::OnPaletteMenuSelect, this,
            [this](int tool, int, int, int user1, qint64 user2) {
                // Palette menu choices go to Notate1PaletteMenuSelect with the layer, the dialogs
                // and the current window; the two middle arguments are not used.
                Notate1PaletteMenuSelect(m_layer, m_dialogs, m_janela, tool, user1, user2);
            });
    connect(&m_view, &ImageView::MouseDown, this, &EditingController::Xpress1MouseDown);
    connect(&m_view, &ImageView::KeyPress, this, [this](int key) {
        // Only Escape is handled; other keys are ignored here.
        if (key == Qt::Key_Escape)
            teclaEscape();
    });
}

EditingController::~EditingController() = default;

void EditingController::setJanela(QWidget* janela) {
    // The geometry and saving helpers get the same window, so their dialogs share a parent with
    // this controller's.
    m_janela = janela;
    m_geometria->setJanela(janela);
    m_salvar->setJanela(janela);
}

// Shows the file at caminho without touching the layer, so the drawings stay, unlike in
// AbrirImagemNoEditor; on a read error the dialog is shown and nothing else changes.
void EditingController::recarregar(const QString& caminho) {
    try {
        m_view.setFileName(caminho);
    } catch (const Error& e) {
        m_dialogs.error(m_janela, e.message());
        return;
    }
    m_view.Refresh();
    // The new picture becomes the colour base, and the sliders go neutral, before the geometry
    // helper hears of it.
    m_cor->novaBase();
    m_geometria->imagemAberta();
}

void EditingController::sbCropFinalClick() {
    m_geometria->sbCropFinalClick();
    // After the cut, the arrow button shows pressed and the selection tool is back, as after the
    // default case of SBSetaClick.
    m_botoes.abaixar(QStringLiteral("SBSeta"));
    selecionarFerramenta(tool::Selection);
}

void EditingController::configurarNaCriacao() {
    // Pictures, stamps and text without a frame; lines and freehand one pixel wide; the area tools
    // start translucent, as the fill box shows "Transparente"; text without a background.
    const struct {
        int tool, attribute;
        qint64 value;
    } padroes[] = {{tool::Picture, attribute::PenWidth, 0},
                   {tool::Stamp, attribute::PenWidth, 0},
                   {tool::Text, attribute::PenWidth, 0},
                   {tool::Line, attribute::PenWidth, 1},
                   {tool::Freehand, attribute::PenWidth, 1},
                   {tool::Rectangle, attribute::BackStyle, backstyle::Translucent},
                   {tool::Ellipse, attribute::BackStyle, backstyle::Translucent},
                   {tool::Polygon, attribute::BackStyle, backstyle::Translucent},
                   {tool::Ruler, attribute::RulerSetting, 2054},
                   {tool::Text, attribute::BackStyle, backstyle::Transparent}};
    // Each row sets one attribute of one tool on the layer; Text appears twice, once for its pen
    // width and once for its back style.
    for (const auto& p : padroes)
        m_layer.SetToolAttribute(p.tool, p.attribute, p.value);
    m_layer.setDefaultStampText(QString());
    m_layer.setUsePaletteMenu(true);
}

void EditingController::primeiraAtivacao() {
    // Runs once for the life of the controller; later calls return at once.
    if (m_primeiraAtivacaoFeita)
        return;
    m_primeiraAtivacaoFeita = true;
    // The layer is attached to the view's window before it is prepared and switched on, and the
    // palette menus are built last, on the prepared layer.
    m_layer.AttachToView(m_view.WindowHandle());
    m_layer.PrepareLayer();
    m_layer.SetControlSwitch(true);
    m_layer.SetLayerSwitch(m_layer.CurrentLayer(), true);
    montarMenusPaleta(m_layer);
}

void EditingController::desligar() {
    m_layer.AttachToView(nullptr);
}

void EditingController::AbrirImagemNoEditor(const QString& caminho) {
    try {
        // A picture that cannot be read is reported and nothing else changes: the layer, the tools
        // and the colour base stay as they were.
        m_view.setFileName(caminho);
    } catch (const Error& e) {
        m_dialogs.error(m_janela, e.message());
        return;
    }
    m_view.Refresh();
    // What was drawn on the image shown before and not saved goes with it.
    m_layer.AttachToView(m_view.WindowHandle());
    m_layer.PrepareLayer();
    // The annotation file is loaded only if askOpenAnnotation agrees for this path, and a failure
    // gives a warning rather than an error.
    if (catalogue::askOpenAnnotation(m_dialogs, caminho)) {
        const QString anotacao = catalogue::annotationFileOf(caminho);
        try {
            m_layer.LoadAnnotationFile(anotacao);
        } catch (const Error& e) {
            // The layer stays empty: the image is worked on without its annotations.
            m_dialogs.message(m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
                              QStringLiteral("Não foi possível abrir a anotação desta imagem (%1). A imagem "
                                             "fica aberta sem anotações.\rMensagem: %2")
                                  .arg(anotacao, e.message()));
        }
    }
    // Tools are reset after the annotations load; the geometry helper and the colour base hear of
    // the new picture last.
    redefinirFerramentas();
    m_geometria->imagemAberta();
    m_cor->novaBase();
}

void EditingController::LimparEditor() {
    // The crop frame is let go first, then the items and the picture; the pointer goes back to
    // normal, which also drops the arrow pointer.
    m_geometria->esquecerMoldura();
    m_layer.ClearItems();
    m_view.clear();
    m_view.setMousePointer(ImageView::NormalPointer);
}

void EditingController::redefinirFerramentas() {
    m_view.setMousePointer(ImageView::NormalPointer);
    m_botoes.abaixar(QStringLiteral("SBSeta"));
    m_botoes.abaixar(QStringLiteral("SpeedButton1")); // no arrow or ruler stays armed
    selecionarFerramenta(tool::Selection);
}

void EditingController::selecionarFerramenta(int tool) {
    m_layer.SelectTool(m_layer.CurrentLayer(), tool);
    // The layer sets its own pointer; the "place an arrow" pointer, while armed, stays in front.
    m_view.setMousePointer(m_view.MousePointer());
}

void EditingController::SBSetaClick(const QString& botao) {
    // Names not registered in the groups are ignored before any pointer or tool changes.
    if (!m_botoes.contem(botao))
        return;
    // The pointer is reset first; an arrow button that stays down sets the arrow pointer again
    // below.
    m_view.setMousePointer(ImageView::NormalPointer);
    // Every button but the crop frame's own leaves a crop frame as an ordinary rectangle.
    if (m_botoes.tag(botao) != 17)
        m_geometria->esquecerMoldura();
    // Any other button disarms the arrows, so no arrow button may stay down.
    if (!anguloSeta(botao) && anguloSeta(m_botoes.abaixadoNoGrupo(ToolButtonGroups::Objetos)))
        m_botoes.abaixar(QStringLiteral("SpeedButton1"));
    // Tag 0, from SBSeta or SpeedButton1, falls to the default case, as does any tag not listed.
    switch (m_botoes.tag(botao)) {
    case 1:
        selecionarFerramenta(tool::Freehand);
        break;
    case 2:
        selecionarFerramenta(tool::Line);
        break;
    case 3:
        selecionarFerramenta(tool::Text);
        break;
    case 4:
        // Any answer becomes the stamp text; Cancel gives back the text it had.
        m_layer.setDefaultStampText(m_dialogs.inputBox(m_janela, QStringLiteral("Digite o texto do carimbo:"),
                                                       QStringLiteral("Digite o texto"),
                                                       m_layer.DefaultStampText()));
        selecionarFerramenta(tool::Stamp);
        break;
    case 5:
        selecionarFerramenta(tool::Ellipse);
        break;
    case 6:
        selecionarFerramenta(tool::Rectangle);
        break;
    case 7:
        selecionarFerramenta(tool::Polygon);
        break;
    case 8:
        selecionarFerramenta(tool::Polyline);
        break;
    case 9: {
        const QStringList arquivos = m_dialogs.openPictures(m_janela, QStringLiteral("Inserir imagem"),
                                                            QString(), kFiltroImagens, true);
        // Only the first file in the list is inserted; an empty list inserts nothing.
        if (!arquivos.isEmpty())
            inserirImagem(arquivos.first());
        break;
    }
    case 10:
        selecionarFerramenta(tool::Ruler);
        break;
    case 11:
    case 12:
        // The view keeps the press for the arrow while the button is down; a released arrow button
        // gives the mouse back to the layer.
        if (m_botoes.abaixado(botao))
            m_view.setMousePointer(ImageView::PlaceArrowPointer);
        break;
    case 13:
        m_geometria->girar();
        break;
    case 14:
        m_geometria->espelhar();
        break;
    case 17:
        // The frame is moved and resized with the selection tool.
        selecionarFerramenta(tool::Selection);
        m_geometria->molduraCorte();
        break;
    case 16:
        m_dialogs.message(
            m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("Antes de fechar a janela que irá aparecer, deixe marcada a ferramenta "
                           "\"Seta\", sem isso as demais ferramentas não poderão ser usadas!"));
        m_view.ShowToolWindow();
        break;
    default:
        m_botoes.abaixar(QStringLiteral("SpeedButton1"));
        m_botoes.abaixar(QStringLiteral("SBSeta"));
        selecionarFerramenta(tool::Selection);
        break;
    }
    // Every registered button ends with a repaint of the view, whatever case ran.
    m_view.Refresh();
}

void EditingController::Xpress1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPointF& imagePos) {
    // Presses act only while a button with an angle is down in the Objetos group and a picture is
    // shown; the mouse button and the modifiers are not looked at.
    const std::optional<double> angulo = anguloSeta(m_botoes.abaixadoNoGrupo(ToolButtonGroups::Objetos));
    if (!angulo || !m_view.hasImage())
        return;
    colocarSeta(imagePos, *angulo);
}

void EditingController::colocarSeta(const QPointF& imagePos, double angulo) {
    // The arrow goes to the loader from memory, its white made clear, so that a turned arrow lies
    // over the picture without a white box around it.
    m_loader.setBackColor(Qt::transparent);
    // m_seta, drawn once in the constructor, is passed in at each placement, so every arrow starts
    // from the same upright picture before Rotate.
    m_loader.setImage(imageops::withTransparentColour(m_seta, Qt::white));
    if (angulo != 0)
        m_loader.Rotate(angulo);
    // The size comes from tamanhoSeta, using the loader's size after the turn and m_tamanho.
    const QSize tamanho = tamanhoSeta(QSize(m_loader.ImageWidth(), m_loader.ImageHeight()), m_tamanho);
    // The arrow's box starts at the pressed image pixel.
    const QPoint canto(int(std::floor(imagePos.x())), int(std::floor(imagePos.y())));
    m_layer.AppendItem(tool::Picture, QRect(canto, tamanho), m_loader.CopyBitmap());
    // The arrow button stays down: the next press places another arrow.
    m_botoes.abaixar(QStringLiteral("SBSeta"));
    selecionarFerramenta(tool::Selection);
}

void EditingController::inserirImagem(const QString& arquivo) {
    try {
        // A file the loader cannot read is reported, and no item is added.
        m_loader.setFileName(arquivo);
    } catch (const Error& e) {
        m_dialogs.error(m_janela, e.message());
        return;
    }
    // Inserted pictures start at image point (10, 10), at the loader's full size.
    m_layer.AppendItem(tool::Picture,
                       QRect(QPoint(10, 10), QSize(m_loader.ImageWidth(), m_loader.ImageHeight())),
                       m_loader.CopyBitmap());
}

void EditingController::SBcorLinhaClick() {
    const std::optional<QColor> cor = m_dialogs.chooseColor(m_janela, m_corLinha);
    // Cancel leaves the colour and every tool as they were.
    if (!cor)
        return;
    m_corLinha = *cor;
    emit corLinhaAlterada(m_corLinha);
    const qint64 valor = toWindowsColor(m_corLinha);
    // The line colour is the pen of seven tools and also the hatch colour of the three area tools.
    for (int t : {tool::Ruler, tool::Line, tool::Polyline, tool::Freehand, tool::Polygon, tool::Ellipse,
                  tool::Rectangle})
        m_layer.SetToolAttribute(t, attribute::PenColor, valor);
    for (int t : {tool::Polygon, tool::Ellipse, tool::Rectangle})
        m_layer.SetToolAttribute(t, attribute::HatchColor, valor);
}

void EditingController::SBcorPreenchimentoClick() {
    const std::optional<QColor> cor = m_dialogs.chooseColor(m_janela, m_corPreenchimento);
    if (!cor)
        return;
    m_corPreenchimento = *cor;
    emit corPreenchimentoAlterada(m_corPreenchimento);
    // Only the three area tools take a fill colour.
    for (int t : {tool::Polygon, tool::Ellipse, tool::Rectangle})
        m_layer.SetToolAttribute(t, attribute::FillColor, toWindowsColor(m_corPreenchimento));
}

void EditingController::edLarguraChange(const QString& texto) {
    bool ok = false;
    // " 3 " gives 3, while "abc" or an empty box gives 0.
    const int lido = texto.trimmed().toInt(&ok);
    const int largura = ok ? lido : 0; // width 0 still draws a one-pixel line
    for (int t : kFerramentasDeLinha)
        m_layer.SetToolAttribute(t, attribute::PenWidth, largura);
}

void EditingController::ComboBox3Change(int indice) {
    // Indexes outside 0..2 are ignored; index i sets backstyle::Transparent + i, so index 0 is
    // Transparent.
    if (indice < 0 || indice > 2)
        return;
    for (int t : kFerramentasDeArea)
        m_layer.SetToolAttribute(t, attribute::BackStyle, backstyle::Transparent + indice);
}

void EditingController::ComboBoxEx1Change(int indice) {
    // Indexes 0..6 set hatch::None to hatch::None + 6, following the box items in order; any other
    // index is ignored.
    if (indice < 0 || indice > 6)
        return;
    for (int t : kFerramentasDeArea)
        m_layer.SetToolAttribute(t, attribute::HatchPattern, hatch::None + indice);
}

void EditingController::mostrarFavorita(const QString& caminho) {
    // Equal paths emit nothing, so the signal goes out only on a real change.
    if (caminho == m_favorita)
        return;
    m_favorita = caminho;
    emit imConfigAlterado(caminho);
}

void EditingController::JvPanelPageObjetosShow() {
    // A favourite whose file is gone is not shown; the stored value stays as it is.
    const std::optional<QString> guardada = m_store.imConfigurada();
    // The stored favourite is shown only if its path names an existing file; otherwise a shown
    // favourite is cleared once its file is gone, and one whose file still exists stays.
    if (guardada && !guardada->isEmpty() && QFileInfo(*guardada).isFile())
        mostrarFavorita(*guardada);
    else if (!m_favorita.isEmpty() && !QFileInfo(m_favorita).isFile())
        mostrarFavorita(QString()); // shown before, gone since
}

void EditingController::imConfigClick() {
    // Nothing is inserted without a favourite, or when its file has gone since it was shown.
    if (m_favorita.isEmpty() || !QFileInfo(m_favorita).isFile())
        return;
    inserirImagem(m_favorita);
}

void EditingController::Apontarparaoutraimagem1Click() {
    const QStringList arquivos = m_dialogs.openPictures(m_janela, QStringLiteral("Apontar para outra imagem"),
                                                        QString(), kFiltroImagens, true);
    if (arquivos.isEmpty())
        return;
    // The choice is written to the store and read back, so what is shown is what the store kept;
    // an empty read-back leaves the shown favourite as it was.
    m_store.setImConfigurada(arquivos.first());
    const std::optional<QString> guardada = m_store.imConfigurada();
    if (guardada && !guardada->isEmpty())
        mostrarFavorita(*guardada);
}

void EditingController::setCopiar(bool habilitado) {
    // The signal is sent only on a real change.
    if (habilitado == m_copiar)
        return;
    m_copiar = habilitado;
    emit copiarHabilitadoAlterado(habilitado);
}

void EditingController::Notate1AnnotateEvent(int lType, int) {
    // Only the two selection events change the copy state; every other event, and the second
    // argument, are ignored.
    if (lType == AnnotationLayer::ItemsSelected)
        setCopiar(true);
    else if (lType == AnnotationLayer::SelectionGone)
        setCopiar(false);
}

void EditingController::sbCopiarClick() {
    m_layer.CopySelected();
    // The signal is sent only for the first copy.
    if (!m_colar) {
        m_colar = true; // for the rest of the run
        emit colarHabilitadoAlterado(true);
    }
}

void EditingController::sbColarClick() {
    m_layer.PasteItems();
}

void EditingController::excluirSelecionados() {
    m_layer.DeleteSelected();
}

void EditingController::teclaEscape() {
    // Escape leaves the Objetos group as it is, so an armed arrow button stays down and the next
    // press on the picture still places an arrow.
    selecionarFerramenta(tool::Selection);
    m_botoes.abaixar(QStringLiteral("SBSeta"));
}

} // namespace sorvan::editing
