/*
 * Builds the editing page's widgets (the image view, a bar below it and a fixed-width pane of four
 * stacked tool pages) and wires each control to an EditingController, which holds the behaviour.
 * Input flows from the widgets into the controller's handlers. State comes back through the
 * controller's signals: button states, copy and paste enabling, the favourite picture, colour
 * values, crop enabling and sizes. The page shows that state with the target's signals blocked, so
 * showing a state does not call a handler again. The view and layer are built before the
 * controller, and the controller before any tool page, because the page builders read its button
 * model; the public entry points at the end forward to the controller.
 */
#include "editing/editingpage.h"

#include "editing/colourcorrection.h"
#include "editing/editingcontroller.h"
#include "editing/geometryediting.h"
#include "editing/icons.h"
#include "editing/imagesaving.h"
#include "editing/variationspage.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/annotation/tools.h"
#include "platform/dialogs/dialogs.h"
#include "platform/imaging/imageview.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace sorvan::editing {

namespace {

// Fixed width of the navigation pane in pixels; the tool pages and the five-column button grids
// lay out within it.
constexpr int kLarguraPainel = 214;
const QSize kIconeFerramenta(24, 24);
// Box the favourite picture's thumbnail is scaled into, keeping its aspect ratio; the button
// itself is this plus 10 pixels each way, 130 by 100.
const QSize kMiniaturaFavorita(120, 90);

// Section heading for the tool pages; the top margin is what separates one section from the one
// above it.
QLabel* rotulo(const QString& texto, QWidget* parent) {
    auto* label = new QLabel(texto, parent);
    label->setStyleSheet(QStringLiteral("color: #44546a; margin-top: 6px;"));
    return label;
}

// A grid of tool buttons, `colunas` to a row.
QGridLayout* grade(const std::vector<QToolButton*>& botoes, int colunas) {
    // The layout is returned unparented, for the caller to add. Entry i goes to row i / colunas,
    // column i % colunas; a null entry leaves its cell empty. With 3 columns, the fifth entry (i =
    // 4) lands at row 1, column 1, the centre cell.
    auto* layout = new QGridLayout;
    layout->setSpacing(2);
    for (size_t i = 0; i < botoes.size(); ++i)
        if (botoes[i])
            layout->addWidget(botoes[i], int(i) / colunas, int(i) % colunas);
    return layout;
}

} // namespace

// The order below matters: the view and layer first, then the controller that takes references to
// them, then the pages, whose buttons read the controller's model.
EditingPage::EditingPage(Dialogs& dialogs, data::UserStore store, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("EditingPage"));
    setAccessibleName(QStringLiteral("Edição da imagem"));
    // The tools keep the desktop's colours; only the view shows silver around the picture.
    QPalette cores = palette();
    cores.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(cores);
    setAutoFillBackground(true);

    m_view = new ImageView(this);
    m_view->setObjectName(QStringLiteral("Xpress1"));
    m_view->setAccessibleName(QStringLiteral("Imagem em edição"));
    // A failed Initialize is reported, but construction goes on, so the page is still built around
    // the view.
    if (!m_view->Initialize())
        m_dialogs.notice(nullptr, QStringLiteral("Image did not load"));

    // The layer is not a widget child; the page owns it through the unique pointer.
    m_layer = std::make_unique<AnnotationLayer>(dialogs);
    m_layer->setObjectName(QStringLiteral("Notate1"));
    // The controller is a QObject child of the page and takes the store by move, so `store` is
    // empty after this line.
    m_logica = new EditingController(*m_view, *m_layer, dialogs, std::move(store), this);
    m_logica->setJanela(this);
    // Runs before any page is built, so each button created below takes its checked state from the
    // model as this call leaves it.
    m_logica->configurarNaCriacao();

    // The variation page starts hidden and shares the JPEG settings of the view's document.
    m_variacoes = new VariationsPage(dialogs, this);
    m_variacoes->hide();
    m_variacoes->setJpeg(m_view->document().jpegSettings());
    // A file saved from the variation page is reloaded into the view by the controller; its
    // "voltar" brings this page back to the front.
    connect(m_variacoes, &VariationsPage::arquivoSalvo, m_logica, &EditingController::recarregar);
    connect(m_variacoes, &VariationsPage::voltar, this, &EditingPage::mostrarEstePainel);

    // The view gets stretch 1, so it takes all the height the bar below it leaves.
    auto* areaImagem = new QWidget(this);
    auto* colunaImagem = new QVBoxLayout(areaImagem);
    colunaImagem->setContentsMargins(0, 0, 0, 0);
    colunaImagem->setSpacing(0);
    colunaImagem->addWidget(m_view, 1);
    colunaImagem->addWidget(criarBarra());

    // The image area gets stretch 1 beside the navigation pane, which keeps its fixed width.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(areaImagem, 1);
    layout->addWidget(criarPainelNavegacao());

    // The buttons show the handlers' state: the group rules and the program's own presses.
    connect(&m_logica->botoes(), &ToolButtonGroups::estadoAlterado, this,
            [this](const QString& nome, bool baixo) {
                // Names with no button here are ignored. The blocker keeps setChecked from
                // emitting toggled, which would otherwise send the press back into the model.
                if (QToolButton* b = m_botoes.value(nome)) {
                    QSignalBlocker block(b);
                    b->setChecked(baixo);
                }
            });
    // Both bar buttons start disabled and follow the controller from here on.
    connect(m_logica, &EditingController::copiarHabilitadoAlterado, m_sbCopiar, &QWidget::setEnabled);
    connect(m_logica, &EditingController::colarHabilitadoAlterado, m_sbColar, &QWidget::setEnabled);
    connect(m_logica, &EditingController::imConfigAlterado, this, &EditingPage::mostrarFavorita);
    // When the controller neutralises the correction, the sliders and labels are reset to its
    // values.
    connect(&m_logica->cor(), &ColourCorrection::neutralizados, this, &EditingPage::mostrarValoresCor);
    GeometryEditing& geometria = m_logica->geometria();
    // The Cortar button is enabled only while the geometry side reports a crop frame.
    connect(&geometria, &GeometryEditing::corteHabilitadoAlterado, m_sbCropFinal, &QWidget::setEnabled);
    connect(&geometria, &GeometryEditing::tamanhosAlterados, this,
            [this](const QString& atual, const QString& novo) {
                m_lbTamanhoAtual->setText(atual);
                m_lbTamanhoNovo->setText(novo);
            });
    // Blocked, so that writing the controller's value back does not emit valueChanged and call
    // edTamanhoNovoChange again.
    connect(&geometria, &GeometryEditing::edTamanhoNovoAlterado, this, [this](int v) {
        QSignalBlocker block(m_edTamanhoNovo);
        m_edTamanhoNovo->setValue(v);
    });

    // The palette of the active tool also opens from the keyboard (the menu key on the view).
    m_view->installEventFilter(this);

    // Called only once the pane exists: it checks button 0, sets the title and shows "Desenho".
    mostrarPaginaNavegacao(0); // "Desenho"
}

// Handles only a context menu raised from the keyboard on the view, with a tool other than
// Selection and an image loaded. The active tool's palette opens at the viewport's centre, and
// true stops the view from seeing the event. Mouse context menus, and every other event, pass
// through.
bool EditingPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
        m_layer->currentTool() != tool::Selection && m_view->hasImage()) {
        const QPoint centro = m_view->viewport()->rect().center();
        m_layer->showPaletteMenu(m_layer->currentTool(), m_view->viewport()->mapToGlobal(centro));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Defaulted here, after annotationlayer.h is included, so the unique pointer deletes a complete
// type.
EditingPage::~EditingPage() = default;

// Builds a tool button from the controller's model. A name the model knows gets its Tag property,
// checkability (any group but Plain) and its down state, and is wired to press the model. A name
// the model does not know is only registered and returned, and the caller wires it. Each button is
// stored by name, where estadoAlterado finds it; a second button with the same name takes over
// that entry.
QToolButton* EditingPage::criarBotao(const QString& nome, const QString& dica, QWidget* parent) {
    ToolButtonGroups& modelo = m_logica->botoes();
    auto* b = new QToolButton(parent);
    b->setObjectName(nome);
    if (modelo.contem(nome))
        b->setProperty("Tag", modelo.tag(nome));
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setIcon(icons::forButton(nome));
    b->setIconSize(kIconeFerramenta);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    // Plain buttons are not checkable; buttons of any other group stay down.
    b->setCheckable(modelo.grupo(nome) != ToolButtonGroups::Plain);
    b->setChecked(modelo.abaixado(nome));
    if (!modelo.contem(nome)) {
        m_botoes.insert(nome, b);
        return b; // a button of its own action, wired by the caller
    }
    // A button that stays down answers its toggling, which a click, the keyboard and a screen
    // reader's toggle action all cause; a plain button answers its click.
    auto pressionar = [this, b, nome] {
        m_logica->botoes().pressionar(nome);
        QSignalBlocker block(b);
        b->setChecked(m_logica->botoes().abaixado(nome));
    };
    // Only one of toggled or clicked is connected, so a click on a checkable button reaches the
    // model once.
    if (b->isCheckable())
        connect(b, &QToolButton::toggled, this, pressionar);
    else
        connect(b, &QToolButton::clicked, this, pressionar);
    m_botoes.insert(nome, b);
    return b;
}

// Colour swatch: a fixed 48 by 22 box that fills its background from the Window palette role;
// recolouring it means changing that role.
QFrame* EditingPage::criarAmostra(const QString& nome, const QString& acessivel, const QColor& cor,
                                  QWidget* parent) {
    auto* amostra = new QFrame(parent);
    amostra->setObjectName(nome);
    amostra->setAccessibleName(acessivel);
    amostra->setToolTip(acessivel);
    amostra->setFrameShape(QFrame::Box);
    amostra->setFixedSize(48, 22);
    amostra->setAutoFillBackground(true);
    QPalette p = amostra->palette();
    p.setColor(QPalette::Window, cor);
    amostra->setPalette(p);
    return amostra;
}

// Builds the bar under the view: copy and paste, the zoom box, and the three save buttons pushed
// to the right by the stretch.
QWidget* EditingPage::criarBarra() {
    auto* barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("pnBarraEdicao"));
    barra->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(6, 3, 6, 3);
    // Every bar button starts disabled; the copy and paste buttons are enabled later only by the
    // controller's signals.
    auto botaoBarra = [&](const QString& nome, const QString& texto, const QString& dica) {
        auto* b = new QToolButton(barra);
        b->setObjectName(nome);
        b->setText(texto);
        b->setToolTip(dica);
        b->setAccessibleName(dica);
        b->setIcon(icons::forButton(nome));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setEnabled(false); // until a selection, and a copy
        layout->addWidget(b);
        return b;
    };
    m_sbCopiar = botaoBarra(QStringLiteral("sbCopiar"), QStringLiteral("Copiar"),
                            QStringLiteral("Copiar os itens selecionados"));
    m_sbColar = botaoBarra(QStringLiteral("sbColar"), QStringLiteral("Colar"),
                           QStringLiteral("Colar os itens copiados"));
    // Both bar actions go to the controller, which decides what is copied or pasted.
    connect(m_sbCopiar, &QToolButton::clicked, m_logica, &EditingController::sbCopiarClick);
    connect(m_sbColar, &QToolButton::clicked, m_logica, &EditingController::sbColarClick);
    layout->addSpacing(12);

    // Zoom: a list item or a typed percentage.
    m_zoom = new QComboBox(barra);
    m_zoom->setObjectName(QStringLiteral("ComboBox2"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    // Editable, so a percentage not in the list can be typed; the list items come from
    // GeometryEditing::itensZoom.
    m_zoom->setEditable(true);
    m_zoom->lineEdit()->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->addItems(GeometryEditing::itensZoom());
    // The box starts showing 100, the zoom the view starts at.
    m_zoom->setCurrentText(QStringLiteral("100"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    m_zoom->setMinimumContentsLength(12);
    auto* rotuloZoom = new QLabel(QStringLiteral("&Zoom"), barra);
    rotuloZoom->setBuddy(m_zoom);
    // A pick from the list applies at once; a typed value when it is complete (Enter, or leaving the
    // box), so that typing "75" does not zoom to 7 % on the way.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    // A pick from the list applies its text at once.
    connect(m_zoom, &QComboBox::textActivated, &m_logica->geometria(), &GeometryEditing::ComboBox2Change);
    // isModified is true only after typing. Clearing it before applying means a later Enter or
    // focus loss with nothing new typed applies nothing. For example, typing "75" then Enter
    // applies 75 once, and leaving the box afterwards does nothing.
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_zoom->lineEdit()->isModified())
            return; // nothing typed since the last value applied
        m_zoom->lineEdit()->setModified(false);
        m_logica->geometria().ComboBox2Change(m_zoom->currentText());
    });
    layout->addWidget(rotuloZoom);
    layout->addWidget(m_zoom);
    layout->addStretch(1);

    // The three save buttons; the object name picks which ImageSaving slot each click reaches.
    const std::pair<const char*, const char*> salvar[] = {
        {"JvXPButton2", "Salvar"}, {"JvXPButton3", "Salvar como..."}, {"JvXPButton4", "Salvar itens..."}};
    for (const auto& [nome, texto] : salvar) {
        auto* b = new QPushButton(QString::fromUtf8(texto), barra);
        b->setObjectName(QString::fromLatin1(nome));
        layout->addWidget(b);
        ImageSaving* s = &m_logica->salvar();
        // qstrcmp compares the C strings' contents; the final else catches JvXPButton4.
        if (qstrcmp(nome, "JvXPButton2") == 0)
            connect(b, &QPushButton::clicked, s, &ImageSaving::JvXPButton2Click);
        else if (qstrcmp(nome, "JvXPButton3") == 0)
            connect(b, &QPushButton::clicked, s, &ImageSaving::JvXPButton3Click);
        else
            connect(b, &QPushButton::clicked, s, &ImageSaving::JvXPButton4Click);
    }
    return barra;
}

// Builds the pane: a title label, the stack of tool pages, and one page button under the stack for
// each page.
QWidget* EditingPage::criarPainelNavegacao() {
    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("JvNavigationPane2"));
    painel->setAccessibleName(QStringLiteral("Ferramentas de edição"));
    painel->setFrameShape(QFrame::StyledPanel);
    painel->setFixedWidth(kLarguraPainel);
    auto* layout = new QVBoxLayout(painel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tituloPagina = new QLabel(painel);
    m_tituloPagina->setObjectName(QStringLiteral("lbTituloFerramentas"));
    m_tituloPagina->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a6ea5, stop:1 #24507f); "
                       "color: white; font-weight: bold; padding: 5px 8px;"));
    layout->addWidget(m_tituloPagina);

    m_paginas = new QStackedWidget(painel);
    m_paginas->setObjectName(QStringLiteral("pnPaginasFerramentas"));
    layout->addWidget(m_paginas, 1);

    // The pages enter the stack in array order, whatever order they are built in. That gives index
    // 0 Desenho, 1 Objetos, 2 Correção de Cor and 3 Resolução, which the page buttons and the
    // initial index 0 rely on.
    QWidget* cor = criarPaginaCor();
    QWidget* resolucao = criarPaginaResolucao();
    const std::pair<QWidget*, QString> paginas[] = {{criarPaginaDesenho(), QStringLiteral("Desenho")},
                                                    {criarPaginaObjetos(), QStringLiteral("Objetos")},
                                                    {cor, QStringLiteral("Correção de Cor")},
                                                    {resolucao, QStringLiteral("Resolução")}};
    m_botoesPaginas = new QButtonGroup(painel);
    m_botoesPaginas->setExclusive(true);
    for (const auto& [pagina, titulo] : paginas) {
        // Each button's id is its page's stack index, so idClicked passes the index straight to
        // mostrarPaginaNavegacao.
        const int indice = m_paginas->addWidget(pagina);
        auto* b = new QToolButton(painel);
        // Named after the page, e.g. "btPaginaJvPanelPageDesenho".
        b->setObjectName(QStringLiteral("btPagina") + pagina->objectName());
        b->setText(titulo);
        b->setAccessibleName(titulo);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(26);
        b->setFocusPolicy(Qt::StrongFocus);
        m_botoesPaginas->addButton(b, indice);
        layout->addWidget(b);
    }
    // idClicked fires on every click, even on the page already shown, so the show handlers below
    // run again.
    connect(m_botoesPaginas, &QButtonGroup::idClicked, this, &EditingPage::mostrarPaginaNavegacao);
    return painel;
}

// Checks the button as well, for calls made from code, and copies its text into the title. Showing
// Objetos or Resolução also runs the controller's show handler for that page each time it is
// shown.
void EditingPage::mostrarPaginaNavegacao(int indice) {
    m_paginas->setCurrentIndex(indice);
    if (QAbstractButton* b = m_botoesPaginas->button(indice))
        b->setChecked(true);
    m_tituloPagina->setText(m_botoesPaginas->button(indice)->text());
    if (m_paginas->currentWidget()->objectName() == QLatin1String("JvPanelPageObjetos"))
        m_logica->JvPanelPageObjetosShow();
    if (m_paginas->currentWidget()->objectName() == QLatin1String("JvPanelPageResolucao"))
        m_logica->geometria().JvPanelPageResolucaoShow();
}

// Builds the drawing page: tool buttons, line and fill colours, line width, fill style and
// hatching.
QWidget* EditingPage::criarPaginaDesenho() {
    auto* pagina = new QWidget(m_paginas);
    pagina->setObjectName(QStringLiteral("JvPanelPageDesenho"));
    pagina->setAccessibleName(QStringLiteral("Desenho"));
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    layout->addWidget(rotulo(QStringLiteral("Ferramentas"), pagina));
    // Fourteen buttons five to a row: rows 0 and 1 are full, and row 2 holds four, with Cortar at
    // column 3.
    layout->addLayout(
        grade({criarBotao(QStringLiteral("SBSeta"), QStringLiteral("Selecionar itens"), pagina),
               criarBotao(QStringLiteral("SBLapis"), QStringLiteral("Lapis"), pagina),
               criarBotao(QStringLiteral("SBLinha"), QStringLiteral("Linha"), pagina),
               criarBotao(QStringLiteral("SBMultiLinha"),
                          QStringLiteral("Multi-linha (para terminar dê um duplo clique)"), pagina),
               criarBotao(QStringLiteral("SBLetra"), QStringLiteral("Texto"), pagina),
               criarBotao(QStringLiteral("SBCarimbo"), QStringLiteral("Carimbo"), pagina),
               criarBotao(QStringLiteral("SBQuadrado"), QStringLiteral("Retangulo ou Quadrado"), pagina),
               criarBotao(QStringLiteral("SBCirculo"), QStringLiteral("Circunferência e Elipse"), pagina),
               criarBotao(QStringLiteral("SBPoligono"),
                          QStringLiteral("Poligono (para terminar dê um duplo clique)"), pagina),
               criarBotao(QStringLiteral("SBJanela"), QStringLiteral("Mais ferramentas"), pagina),
               criarBotao(QStringLiteral("SBRodar"), QStringLiteral("Girar em 90"), pagina),
               criarBotao(QStringLiteral("SBFlip"), QStringLiteral("Espelho"), pagina),
               criarBotao(QStringLiteral("SBcrop"), QStringLiteral("Redimensionar"), pagina),
               m_sbCropFinal = criarBotao(QStringLiteral("sbCropFinal"), QStringLiteral("Cortar"), pagina)},
              5));
    // Disabled until the geometry side reports a crop frame, through corteHabilitadoAlterado.
    m_sbCropFinal->setEnabled(false); // until a crop frame is laid
    connect(m_sbCropFinal, &QToolButton::clicked, m_logica, &EditingController::sbCropFinalClick);

    // Line and fill colours: a swatch and the button that changes it.
    auto linhaDeCor = [&](QFrame* amostra, const QString& botao, const QString& dica,
                          void (EditingController::*acao)()) {
        // One row for each colour: the swatch, then its button, then a stretch.
        auto* linha = new QHBoxLayout;
        linha->addWidget(amostra);
        QToolButton* b = criarBotao(botao, dica, pagina);
        // A click runs the controller's colour handler; a name the model knows also keeps the
        // wiring criarBotao gave it.
        connect(b, &QToolButton::clicked, m_logica, acao);
        linha->addWidget(b);
        linha->addStretch(1);
        layout->addLayout(linha);
    };
    layout->addWidget(rotulo(QStringLiteral("Cor da linha"), pagina));
    m_pnCorLinha =
        criarAmostra(QStringLiteral("pnCorLinha"), QStringLiteral("Cor da linha"), Qt::blue, pagina);
    linhaDeCor(m_pnCorLinha, QStringLiteral("SBcorLinha"), QStringLiteral("Mudar cor de linhas"),
               &EditingController::SBcorLinhaClick);
    layout->addWidget(rotulo(QStringLiteral("Cor de preenchimento"), pagina));
    m_pnCorPreenchimento =
        criarAmostra(QStringLiteral("pnCorPreenchimento"), QStringLiteral("Cor de preenchimento"),
                     QColor(0xC0, 0xC0, 0xC0), pagina);
    linhaDeCor(m_pnCorPreenchimento, QStringLiteral("SBcorPreenchimento"),
               QStringLiteral("Mudar cor de preenchimento"), &EditingController::SBcorPreenchimentoClick);
    // Repaints a swatch by changing its Window role, the role criarAmostra fills from.
    auto pintar = [](QFrame* amostra, const QColor& cor) {
        QPalette p = amostra->palette();
        p.setColor(QPalette::Window, cor);
        amostra->setPalette(p);
    };
    // [=] copies the pintar lambda into each connection.
    connect(m_logica, &EditingController::corLinhaAlterada, this,
            [=, this](const QColor& c) { pintar(m_pnCorLinha, c); });
    connect(m_logica, &EditingController::corPreenchimentoAlterada, this,
            [=, this](const QColor& c) { pintar(m_pnCorPreenchimento, c); });

    // Line width: the track bar writes the box, the box sets the width.
    layout->addWidget(rotulo(QStringLiteral("Largura da linha"), pagina));
    auto* linhaLargura = new QHBoxLayout;
    auto* trbarLargura = new QSlider(Qt::Horizontal, pagina);
    trbarLargura->setObjectName(QStringLiteral("trbarLargura"));
    trbarLargura->setAccessibleName(QStringLiteral("Largura da linha"));
    trbarLargura->setToolTip(QStringLiteral("Largura da linha"));
    // The slider spans 0 to 10 and the box 0 to 1000. The slider only writes into the box, so a
    // typed width above 10 leaves the slider where it was.
    trbarLargura->setRange(0, 10);
    trbarLargura->setValue(1);
    trbarLargura->setTickPosition(QSlider::TicksBelow);
    auto* edLargura = new QSpinBox(pagina);
    edLargura->setObjectName(QStringLiteral("edLargura"));
    edLargura->setAccessibleName(QStringLiteral("Largura da linha em pixels"));
    edLargura->setToolTip(QStringLiteral("Largura da linha"));
    edLargura->setRange(0, 1000);
    edLargura->setValue(1);
    // Moving the slider to 4 sets the box to 4, which emits textChanged("4") and so
    // edLarguraChange("4").
    connect(trbarLargura, &QSlider::valueChanged, edLargura, &QSpinBox::setValue);
    // Every text of the box counts: the spin box reports its numbers (typed or set by the track
    // bar), its editor also a text left without one.
    connect(edLargura, &QSpinBox::textChanged, m_logica, &EditingController::edLarguraChange);
    // The editor's own signal also reports texts the spin box does not turn into a number, e.g. an
    // empty box, which the controller takes as width 0. A numeric text can arrive through both
    // signals and set the same width twice.
    connect(edLargura->findChild<QLineEdit*>(), &QLineEdit::textChanged, m_logica,
            &EditingController::edLarguraChange);
    linhaLargura->addWidget(trbarLargura, 1);
    linhaLargura->addWidget(edLargura);
    layout->addLayout(linhaLargura);

    layout->addWidget(rotulo(QStringLiteral("Preenchimento dos objetos"), pagina));
    auto* comboBox3 = new QComboBox(pagina);
    comboBox3->setObjectName(QStringLiteral("ComboBox3"));
    comboBox3->setAccessibleName(QStringLiteral("Preenchimento dos objetos"));
    comboBox3->setToolTip(QStringLiteral("Preenchimento dos objetos"));
    comboBox3->addItems(
        {QStringLiteral("Sem fundo"), QStringLiteral("Opaco"), QStringLiteral("Transparente")});
    // Set before the connection below, so the initial "Transparente" does not reach the
    // controller.
    comboBox3->setCurrentIndex(2);
    connect(comboBox3, &QComboBox::currentIndexChanged, m_logica, &EditingController::ComboBox3Change);
    layout->addWidget(comboBox3);

    layout->addWidget(rotulo(QStringLiteral("Preencher com linhas"), pagina));
    auto* comboBoxEx1 = new QComboBox(pagina);
    comboBoxEx1->setObjectName(QStringLiteral("ComboBoxEx1"));
    comboBoxEx1->setAccessibleName(QStringLiteral("Preencher com linhas"));
    comboBoxEx1->setToolTip(QStringLiteral("Preencher com linhas"));
    comboBoxEx1->setIconSize(QSize(20, 20));
    const QString hachuras[] = {QStringLiteral("Sem linhas"),     QStringLiteral("Horizontais"),
                                QStringLiteral("Verticais"),      QStringLiteral("Diagonal (C-B)"),
                                QStringLiteral("Diagonal (B-C)"), QStringLiteral("Quadriculado"),
                                QStringLiteral("Cruzadas")};
    // Seven items, each with the hatch icon of the same position counted from hatch::None.
    for (int i = 0; i < 7; ++i)
        comboBoxEx1->addItem(icons::hatching(hatch::None + i), hachuras[i]);
    // Index -1 shows no choice, so picking any item, "Sem linhas" included, changes the index and
    // reaches the controller.
    comboBoxEx1->setCurrentIndex(-1);
    connect(comboBoxEx1, &QComboBox::currentIndexChanged, m_logica, &EditingController::ComboBoxEx1Change);
    layout->addWidget(comboBoxEx1);

    layout->addStretch(1);
    return pagina;
}

// Builds the objects page: selection, picture, ruler, the eight arrow buttons, the arrow size and
// the favourite picture.
QWidget* EditingPage::criarPaginaObjetos() {
    auto* pagina = new QWidget(m_paginas);
    pagina->setObjectName(QStringLiteral("JvPanelPageObjetos"));
    pagina->setAccessibleName(QStringLiteral("Objetos"));
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    layout->addWidget(rotulo(QStringLiteral("Objetos"), pagina));
    // Built before the grid so that it sits second, between the selection button and the ruler.
    QToolButton* sbImagem = criarBotao(QStringLiteral("SBImagem"), QStringLiteral("Inserir imagem"), pagina);
    layout->addLayout(
        grade({criarBotao(QStringLiteral("SpeedButton1"), QStringLiteral("Selecionar itens"), pagina),
               sbImagem, criarBotao(QStringLiteral("SBRegua"), QStringLiteral("Régua"), pagina)},
              5));

    // The arrows laid out as they point: a compass around an empty centre.
    layout->addWidget(rotulo(QStringLiteral("Setas"), pagina));
    // Row-major, three to a row, as the arrows point. The number is both the button-name suffix
    // (e.g. 2 becomes SBApontador2, top centre) and, as 0, the empty centre cell.
    const std::pair<int, const char*> setas[] = {{5, "Seta para cima e para a esquerda"},
                                                 {2, "Seta para cima"},
                                                 {6, "Seta para cima e para a direita"},
                                                 {1, "Seta para a esquerda"},
                                                 {0, nullptr},
                                                 {3, "Seta para a direita"},
                                                 {8, "Seta para baixo e para a esquerda"},
                                                 {4, "Seta para baixo"},
                                                 {7, "Seta para baixo e para a direita"}};
    std::vector<QToolButton*> botoesSetas;
    for (const auto& [numero, dica] : setas)
        botoesSetas.push_back(
            numero ? criarBotao(QStringLiteral("SBApontador%1").arg(numero), QString::fromUtf8(dica), pagina)
                   : nullptr);
    auto* linhaSetas = new QHBoxLayout;
    // Three columns turn the nine entries into the compass, with the null entry left as the empty
    // middle.
    linhaSetas->addLayout(grade(botoesSetas, 3));
    linhaSetas->addStretch(1);
    layout->addLayout(linhaSetas);

    layout->addWidget(rotulo(QStringLiteral("Tamanho da seta"), pagina));
    auto* sdTamanho = new QSlider(Qt::Horizontal, pagina);
    sdTamanho->setObjectName(QStringLiteral("sdTamanho"));
    sdTamanho->setAccessibleName(QStringLiteral("Tamanho da seta"));
    sdTamanho->setToolTip(QStringLiteral("Tamanho da seta"));
    // Sizes 1 to 3, one step per page key, starting at 3.
    sdTamanho->setRange(1, 3);
    sdTamanho->setValue(3);
    sdTamanho->setPageStep(1);
    sdTamanho->setTickPosition(QSlider::TicksBelow);
    sdTamanho->setTickInterval(1);
    // Pushes the slider's starting value to the controller now, because valueChanged fires only on
    // later changes.
    m_logica->setSdTamanho(sdTamanho->value());
    connect(sdTamanho, &QSlider::valueChanged, m_logica, &EditingController::setSdTamanho);
    layout->addWidget(sdTamanho);

    // The favourite picture: a click places it, the popup menu points it at another file.
    layout->addWidget(rotulo(QStringLiteral("Imagem favorita"), pagina));
    m_imConfig = new QToolButton(pagina);
    m_imConfig->setObjectName(QStringLiteral("imConfig"));
    m_imConfig->setAccessibleName(QStringLiteral("Imagem favorita"));
    m_imConfig->setToolTip(
        QStringLiteral("Inserir a imagem favorita (botão direito: Apontar para outra imagem)"));
    m_imConfig->setIconSize(kMiniaturaFavorita);
    // The thumbnail box plus 10 pixels each way, 130 by 100.
    m_imConfig->setFixedSize(kMiniaturaFavorita + QSize(10, 10));
    m_imConfig->setFocusPolicy(Qt::StrongFocus);
    // Text is shown until mostrarFavorita sets a thumbnail and switches to icon-only.
    m_imConfig->setText(QStringLiteral("Sem imagem favorita"));
    m_imConfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* popupMenu2 = new QMenu(m_imConfig);
    popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    popupMenu2->setAccessibleName(QStringLiteral("Imagem favorita"));
    QAction* apontar = popupMenu2->addAction(QStringLiteral("Apontar para outra imagem"));
    apontar->setObjectName(QStringLiteral("Apontarparaoutraimagem1"));
    connect(apontar, &QAction::triggered, m_logica, &EditingController::Apontarparaoutraimagem1Click);
    // The right-button menu is raised from customContextMenuRequested, at the click position
    // mapped to the screen.
    m_imConfig->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_imConfig, &QWidget::customContextMenuRequested, this,
            [this, popupMenu2](const QPoint& pos) { popupMenu2->popup(m_imConfig->mapToGlobal(pos)); });
    // A left click places the favourite picture through the controller.
    connect(m_imConfig, &QToolButton::clicked, m_logica, &EditingController::imConfigClick);
    layout->addWidget(m_imConfig);

    layout->addStretch(1);
    return pagina;
}

// Builds the colour correction page: six sliders, each with a label showing its value, and the
// button that opens the variation page.
QWidget* EditingPage::criarPaginaCor() {
    auto* pagina = new QWidget(m_paginas);
    pagina->setObjectName(QStringLiteral("JvPanelPageCor"));
    pagina->setAccessibleName(QStringLiteral("Correção de Cor"));
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    // Range and neutral value for each slider. Gamma runs from 1 to 500 with 100 as neutral; the
    // rest run from -100 to 100 around 0. The row order is the index order that aplicarCor and
    // mostrarValoresCor read.
    const struct {
        const char *slider, *rotulo, *texto;
        int minimo, maximo, neutro;
    } sliders[] = {{"sdBrilho", "lbBrilho", "Brilho: ", -100, 100, 0},
                   {"sdContraste", "lbContraste", "Contraste: ", -100, 100, 0},
                   {"sdGamma", "lbGamma", "Gamma: ", 1, 500, 100},
                   {"sdHue", "lbHue", "Hue: ", -100, 100, 0},
                   {"sdSaturacao", "lbSaturacao", "Saturação: ", -100, 100, 0},
                   {"sdLuminosidade", "lbLuminosidade", "Luminosidade: ", -100, 100, 0}};
    for (int i = 0; i < 6; ++i) {
        const auto& d = sliders[i];
        auto* slider = new QSlider(Qt::Horizontal, pagina);
        slider->setObjectName(QString::fromLatin1(d.slider));
        slider->setRange(d.minimo, d.maximo);
        slider->setValue(d.neutro);
        slider->setSingleStep(1);
        slider->setPageStep(10);
        // Label text plus the neutral value, e.g. "Brilho: 0".
        auto* rotulo = new QLabel(QString::fromUtf8(d.texto) + QString::number(d.neutro), pagina);
        rotulo->setObjectName(QString::fromLatin1(d.rotulo));
        rotulo->setBuddy(slider);
        // Drops the trailing ": ", so the accessible name is e.g. "Brilho".
        slider->setAccessibleName(QString::fromUtf8(d.texto).chopped(2));
        // Applied when the user lets go of the slider; a step by the keyboard is let go at once.
        connect(slider, &QSlider::sliderReleased, this, &EditingPage::aplicarCor);
        // The label follows every value. While the slider is held down nothing is applied; the
        // release applies. A keyboard step or page step is never held, so it applies at once.
        connect(slider, &QSlider::valueChanged, this,
                [this, slider, rotulo, texto = QString::fromUtf8(d.texto)](int v) {
                    rotulo->setText(texto + QString::number(v));
                    if (!slider->isSliderDown())
                        aplicarCor();
                });
        m_sliders[i] = slider;
        m_rotulosCor[i] = rotulo;
        layout->addWidget(slider);
        layout->addWidget(rotulo);
    }
    auto* visualizar = new QPushButton(QStringLiteral("Corrigir visualizando"), pagina);
    visualizar->setObjectName(QStringLiteral("JvXPButton1"));
    connect(visualizar, &QPushButton::clicked, this, &EditingPage::JvXPButton1Click);
    layout->addSpacing(8);
    layout->addWidget(visualizar);
    layout->addStretch(1);
    return pagina;
}

// Reads the six sliders in table order into one ColourSliders and hands them to the colour
// correction together.
void EditingPage::aplicarCor() {
    ColourSliders v;
    v.brilho = m_sliders[0]->value();
    v.contraste = m_sliders[1]->value();
    v.gamma = m_sliders[2]->value();
    v.hue = m_sliders[3]->value();
    v.saturacao = m_sliders[4]->value();
    v.luminosidade = m_sliders[5]->value();
    m_logica->cor().aplicar(v);
}

// Writes the controller's values back into the sliders and labels.
void EditingPage::mostrarValoresCor() {
    const ColourSliders& v = m_logica->cor().valores();
    const int valores[] = {v.brilho, v.contraste, v.gamma, v.hue, v.saturacao, v.luminosidade};
    for (int i = 0; i < 6; ++i) {
        {
            // Blocked, so setValue emits no valueChanged and aplicarCor is not called.
            QSignalBlocker block(m_sliders[i]); // setting a slider from here applies nothing
            m_sliders[i]->setValue(valores[i]);
        }
        const QString texto = m_rotulosCor[i]->text();
        // Keeps the label's text up to ": ". For example "Gamma: 250" has its ':' at 5, so left(7)
        // gives "Gamma: ", and a neutral 100 makes it "Gamma: 100".
        m_rotulosCor[i]->setText(texto.left(texto.indexOf(u':') + 2) + QString::number(valores[i]));
    }
}

// Builds the resolution page: the new-size percentage, the current and new size labels, and the
// Redimensionar button.
QWidget* EditingPage::criarPaginaResolucao() {
    auto* pagina = new QWidget(m_paginas);
    pagina->setObjectName(QStringLiteral("JvPanelPageResolucao"));
    pagina->setAccessibleName(QStringLiteral("Resolução"));
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    m_edTamanhoNovo = new QSpinBox(pagina);
    m_edTamanhoNovo->setObjectName(QStringLiteral("edTamanhoNovo"));
    m_edTamanhoNovo->setAccessibleName(QStringLiteral("Percentual do novo tamanho"));
    // 1 to 200 percent of the original size, starting at 100.
    m_edTamanhoNovo->setRange(1, 200);
    m_edTamanhoNovo->setValue(100);
    auto* legenda = new QLabel(QStringLiteral("Percentual em relação o tamanho original e o novo"), pagina);
    legenda->setWordWrap(true);
    legenda->setBuddy(m_edTamanhoNovo);
    layout->addWidget(legenda);
    auto* linha = new QHBoxLayout;
    linha->addWidget(m_edTamanhoNovo);
    linha->addWidget(new QLabel(QStringLiteral(" %  "), pagina));
    linha->addStretch(1);
    layout->addLayout(linha);
    m_lbTamanhoAtual = new QLabel(pagina);
    m_lbTamanhoAtual->setObjectName(QStringLiteral("lbTamanhoAtual"));
    m_lbTamanhoNovo = new QLabel(pagina);
    m_lbTamanhoNovo->setObjectName(QStringLiteral("lbTamanhoNovo"));
    auto* atual = rotulo(QStringLiteral("Tamanho atual:"), pagina);
    atual->setBuddy(m_lbTamanhoAtual);
    auto* novo = rotulo(QStringLiteral("Novo tamanho:"), pagina);
    novo->setBuddy(m_lbTamanhoNovo);
    layout->addWidget(atual);
    layout->addWidget(m_lbTamanhoAtual);
    layout->addWidget(novo);
    layout->addWidget(m_lbTamanhoNovo);
    auto* redimensionar = new QPushButton(QStringLiteral("Redimensionar"), pagina);
    redimensionar->setObjectName(QStringLiteral("JvXPButton6"));
    layout->addSpacing(8);
    layout->addWidget(redimensionar);
    layout->addStretch(1);
    GeometryEditing& geometria = m_logica->geometria();
    // Each value change is passed to the geometry side, which answers through tamanhosAlterados
    // and edTamanhoNovoAlterado.
    connect(m_edTamanhoNovo, &QSpinBox::valueChanged, &geometria, &GeometryEditing::edTamanhoNovoChange);
    connect(redimensionar, &QPushButton::clicked, &geometria, &GeometryEditing::JvXPButton6Click);
    return pagina;
}

// Brings the variation page to the front when its parent's parent is a stack; otherwise only the
// second step runs. In both cases the page is then given the file name the view shows.
void EditingPage::JvXPButton1Click() {
    // The page control that holds the variation page (pgOperacoes) shows it.
    if (auto* pilha = qobject_cast<QStackedWidget*>(
            m_variacoes->parentWidget() ? m_variacoes->parentWidget()->parentWidget() : nullptr))
        pilha->setCurrentWidget(m_variacoes->parentWidget());
    m_variacoes->tsCorVisualizarShow(m_view->FileName());
}

// Updates the favourite picture's button whenever the controller reports a new path. An empty path
// clears the icon and goes back to text.
void EditingPage::mostrarFavorita(const QString& caminho) {
    if (caminho.isEmpty()) {
        m_imConfig->setIcon(QIcon());
        m_imConfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_imConfig->setToolTip(
            QStringLiteral("Sem imagem favorita (botão direito: Apontar para outra imagem)"));
        return;
    }
    // Only a reduced copy is decoded for the thumbnail.
    QImageReader leitor(caminho);
    leitor.setAutoTransform(true);
    // With no size known, no scaled size is set, and the reader decodes the whole image.
    const QSize original = leitor.size();
    if (original.isValid())
        leitor.setScaledSize(original.scaled(kMiniaturaFavorita, Qt::KeepAspectRatio));
    const QImage miniatura = leitor.read();
    // A file that cannot be read leaves no icon and the text style, yet the tooltip below still
    // names the path.
    m_imConfig->setIcon(miniatura.isNull() ? QIcon() : QIcon(QPixmap::fromImage(miniatura)));
    m_imConfig->setToolButtonStyle(miniatura.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_imConfig->setToolTip(caminho + QStringLiteral("\n(botão direito: Apontar para outra imagem)"));
}

// Walks up from this page. The first ancestor whose parent is a stack is made that stack's current
// widget; with no stack above, nothing changes.
void EditingPage::mostrarEstePainel() {
    // The page control that holds this page (pgOperacoes) shows it.
    for (QWidget* w = this; w && w->parentWidget(); w = w->parentWidget())
        if (auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget())) {
            pilha->setCurrentWidget(w);
            return;
        }
}

// The page is brought to the front before the controller opens the image, so a report shown while
// opening appears over it.
void EditingPage::AbrirImagemNoEditor(const QString& caminho) {
    mostrarEstePainel();
    m_logica->AbrirImagemNoEditor(caminho);
}

void EditingPage::LimparEditor() {
    m_logica->LimparEditor();
}

// Only the first call does anything; the controller ignores later ones.
void EditingPage::primeiraAtivacao() {
    m_logica->primeiraAtivacao();
}

// Escape is handled by the controller, which decides what to clear.
void EditingPage::teclaEscape() {
    m_logica->teclaEscape();
}

// Deletes the items selected in the annotation layer.
void EditingPage::excluirAnotacoes() {
    m_logica->excluirSelecionados();
}

// The main window is closing: the controller has the layer let go of the view.
void EditingPage::fechando() {
    m_logica->desligar();
}

} // namespace sorvan::editing
