#include "editing/page/editingpage.h"

#include "editing/colour/colourcorrection.h"
#include "editing/colour/variationspage.h"
#include "editing/geometry/geometryediting.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/icons.h"
#include "editing/saving/imagesaving.h"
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace sorvan::editing {

namespace {

constexpr int kPaneWidth = 214;
// How long typing in the zoom box pauses before the typed percentage is applied, in milliseconds:
// longer than the gap between two keys of one number, short enough to feel immediate.
constexpr int kZoomTypingPause = 500;
const QSize kToolIconSize(24, 24);
const QSize kFavouriteThumbnail(120, 90);

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x44, 0x54, 0x6a));
    label->setPalette(palette);
    label->setContentsMargins(3, 6, 0, 0);
    return label;
}

// A grid of tool buttons, `columns` to a row.
QGridLayout* grid(const std::vector<QToolButton*>& buttons, int columns) {
    auto* layout = new QGridLayout;
    layout->setSpacing(2);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i])
            layout->addWidget(buttons[i], int(i) / columns, int(i) % columns);
    return layout;
}

} // namespace

EditingPage::EditingPage(Dialogs& dialogs, data::UserStore store, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("EditingPage"));
    setAccessibleName(QStringLiteral("Edição da imagem"));
    // The tools keep the desktop's colours; only the view shows silver around the picture.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(colours);
    setAutoFillBackground(true);

    m_view = new ImageView(this);
    m_view->setObjectName(QStringLiteral("Xpress1"));
    m_view->setAccessibleName(QStringLiteral("Imagem em edição"));
    if (!m_view->Initialize())
        m_dialogs.notice(nullptr, QStringLiteral("Image did not load"));

    m_layer = std::make_unique<AnnotationLayer>(dialogs);
    m_layer->setObjectName(QStringLiteral("Notate1"));
    m_controller = new EditingController(*m_view, *m_layer, dialogs, std::move(store), this);
    m_controller->setWindow(this);
    m_controller->setUpAtCreation();

    m_variationsPage = new VariationsPage(dialogs, this);
    m_variationsPage->hide();
    m_variationsPage->setJpeg(m_view->document().jpegSettings());
    // The grid's "Salvar" writes the stored file only: the view keeps what the user sees and has not
    // saved (turns, cuts, corrections, annotations in place).
    connect(m_variationsPage, &VariationsPage::backRequested, this, &EditingPage::showThisPage);

    auto* imageArea = new QWidget(this);
    auto* imageColumn = new QVBoxLayout(imageArea);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->setSpacing(0);
    imageColumn->addWidget(m_view, 1);
    imageColumn->addWidget(makeBar());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(imageArea, 1);
    layout->addWidget(makeNavigationPane());

    // The buttons show the handlers' state: the group rules and the program's own presses.
    connect(&m_controller->buttons(), &ToolButtonGroups::stateChanged, this,
            [this](const QString& name, bool down) {
                if (QToolButton* b = m_buttons.value(name)) {
                    QSignalBlocker block(b);
                    b->setChecked(down);
                }
            });
    connect(m_controller, &EditingController::copyEnabledChanged, m_sbCopiar, &QWidget::setEnabled);
    connect(m_controller, &EditingController::pasteEnabledChanged, m_sbColar, &QWidget::setEnabled);
    connect(m_controller, &EditingController::imConfigChanged, this, &EditingPage::showFavourite);
    connect(&m_controller->colourCorrection(), &ColourCorrection::neutralised, this,
            &EditingPage::showColourValues);
    GeometryEditing& geometryEditing = m_controller->geometryEditing();
    connect(&geometryEditing, &GeometryEditing::cropEnabledChanged, m_sbCropFinal, &QWidget::setEnabled);
    connect(&geometryEditing, &GeometryEditing::sizesChanged, this,
            [this](const QString& current, const QString& resized) {
                m_lbTamanhoAtual->setText(current);
                m_lbTamanhoNovo->setText(resized);
            });
    connect(&geometryEditing, &GeometryEditing::edTamanhoNovoChanged, this, [this](int v) {
        QSignalBlocker block(m_edTamanhoNovo);
        m_edTamanhoNovo->setValue(v);
    });

    // The palette of the active tool also opens from the keyboard (the menu key on the view).
    m_view->installEventFilter(this);

    showNavigationPage(0); // "Desenho"
}

bool EditingPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
        m_layer->currentTool() != tool::Selection && m_view->hasImage()) {
        const QPoint centre = m_view->viewport()->rect().center();
        m_layer->showPaletteMenu(m_layer->currentTool(), m_view->viewport()->mapToGlobal(centre));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

EditingPage::~EditingPage() = default;

QToolButton* EditingPage::makeToolButton(const QString& name, const QString& tip, QWidget* parent) {
    ToolButtonGroups& groups = m_controller->buttons();
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    if (groups.contains(name))
        b->setProperty("Tag", groups.tag(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(icons::forButton(name));
    b->setIconSize(kToolIconSize);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCheckable(groups.group(name) != ToolButtonGroups::Plain);
    b->setChecked(groups.isDown(name));
    if (!groups.contains(name)) {
        m_buttons.insert(name, b);
        return b; // a button of its own action, wired by the caller
    }
    // A button that stays down answers its toggling, which a click, the keyboard and a screen
    // reader's toggle action all cause; a plain button answers its click.
    auto press = [this, b, name] {
        m_controller->buttons().press(name);
        QSignalBlocker block(b);
        b->setChecked(m_controller->buttons().isDown(name));
    };
    if (b->isCheckable())
        connect(b, &QToolButton::toggled, this, press);
    else
        connect(b, &QToolButton::clicked, this, press);
    m_buttons.insert(name, b);
    return b;
}

QFrame* EditingPage::makeSwatch(const QString& name, const QString& spokenName, const QColor& colour,
                                QWidget* parent) {
    auto* swatch = new QFrame(parent);
    swatch->setObjectName(name);
    swatch->setAccessibleName(spokenName);
    swatch->setToolTip(spokenName);
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(48, 22);
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
    return swatch;
}

QWidget* EditingPage::makeBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pnBarraEdicao"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    auto barButton = [&](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setIcon(icons::forButton(name));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setEnabled(false); // until a selection, and a copy
        layout->addWidget(b);
        return b;
    };
    m_sbCopiar = barButton(QStringLiteral("sbCopiar"), QStringLiteral("Copiar"),
                           QStringLiteral("Copiar os itens selecionados"));
    m_sbColar = barButton(QStringLiteral("sbColar"), QStringLiteral("Colar"),
                          QStringLiteral("Colar os itens copiados"));
    connect(m_sbCopiar, &QToolButton::clicked, m_controller, &EditingController::sbCopiarClick);
    connect(m_sbColar, &QToolButton::clicked, m_controller, &EditingController::sbColarClick);
    layout->addSpacing(12);

    // Zoom: a list item or a typed percentage.
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("ComboBox2"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->setEditable(true);
    m_zoom->lineEdit()->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->addItems(GeometryEditing::zoomItems());
    m_zoom->setCurrentText(QStringLiteral("100"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    m_zoom->setMinimumContentsLength(12);
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom"), bar);
    zoomLabel->setBuddy(m_zoom);
    // A pick from the list applies at once. A typed value applies once typing pauses (or at Enter, or
    // on leaving the box), so that typing "75" does not zoom to 7 % on the way.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    connect(m_zoom, &QComboBox::textActivated, &m_controller->geometryEditing(),
            &GeometryEditing::ComboBox2Change);
    auto* typingPause = new QTimer(m_zoom);
    typingPause->setObjectName(QStringLiteral("zoomTypingPause"));
    typingPause->setSingleShot(true);
    typingPause->setInterval(kZoomTypingPause);
    auto applyTyped = [this, typingPause] {
        typingPause->stop();
        if (!m_zoom->lineEdit()->isModified())
            return; // nothing typed since the last value applied
        m_zoom->lineEdit()->setModified(false);
        m_controller->geometryEditing().ComboBox2Change(m_zoom->currentText());
    };
    connect(m_zoom->lineEdit(), &QLineEdit::textEdited, typingPause, qOverload<>(&QTimer::start));
    connect(typingPause, &QTimer::timeout, this, applyTyped);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, applyTyped);
    layout->addWidget(zoomLabel);
    layout->addWidget(m_zoom);
    layout->addStretch(1);

    const std::pair<const char*, const char*> saving[] = {
        {"JvXPButton2", "Salvar"}, {"JvXPButton3", "Salvar como..."}, {"JvXPButton4", "Salvar itens..."}};
    for (const auto& [name, text] : saving) {
        auto* b = new QPushButton(QString::fromUtf8(text), bar);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        ImageSaving* s = &m_controller->saving();
        if (qstrcmp(name, "JvXPButton2") == 0)
            connect(b, &QPushButton::clicked, s, &ImageSaving::JvXPButton2Click);
        else if (qstrcmp(name, "JvXPButton3") == 0)
            connect(b, &QPushButton::clicked, s, &ImageSaving::JvXPButton3Click);
        else
            connect(b, &QPushButton::clicked, s, &ImageSaving::JvXPButton4Click);
    }
    return bar;
}

QWidget* EditingPage::makeNavigationPane() {
    auto* pane = new QFrame(this);
    pane->setObjectName(QStringLiteral("JvNavigationPane2"));
    pane->setAccessibleName(QStringLiteral("Ferramentas de edição"));
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setFixedWidth(kPaneWidth);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pageTitle = new QLabel(pane);
    m_pageTitle->setObjectName(QStringLiteral("lbTituloFerramentas"));
    m_pageTitle->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a6ea5, stop:1 #24507f); "
                       "color: white; font-weight: bold; padding: 5px 8px;"));
    layout->addWidget(m_pageTitle);

    m_pages = new QStackedWidget(pane);
    m_pages->setObjectName(QStringLiteral("pnPaginasFerramentas"));
    layout->addWidget(m_pages, 1);

    QWidget* colour = makeColourPage();
    QWidget* resolution = makeResolutionPage();
    const std::pair<QWidget*, QString> pages[] = {{makeDrawingPage(), QStringLiteral("Desenho")},
                                                  {makeObjectsPage(), QStringLiteral("Objetos")},
                                                  {colour, QStringLiteral("Correção de Cor")},
                                                  {resolution, QStringLiteral("Resolução")}};
    m_pageButtons = new QButtonGroup(pane);
    m_pageButtons->setExclusive(true);
    for (const auto& [page, title] : pages) {
        const int index = m_pages->addWidget(page);
        auto* b = new QToolButton(pane);
        b->setObjectName(QStringLiteral("btPagina") + page->objectName());
        b->setText(title);
        b->setAccessibleName(title);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(26);
        b->setFocusPolicy(Qt::StrongFocus);
        m_pageButtons->addButton(b, index);
        layout->addWidget(b);
    }
    connect(m_pageButtons, &QButtonGroup::idClicked, this, &EditingPage::showNavigationPage);
    return pane;
}

void EditingPage::showNavigationPage(int index) {
    m_pages->setCurrentIndex(index);
    if (QAbstractButton* b = m_pageButtons->button(index))
        b->setChecked(true);
    m_pageTitle->setText(m_pageButtons->button(index)->text());
    if (m_pages->currentWidget()->objectName() == QLatin1String("JvPanelPageObjetos"))
        m_controller->JvPanelPageObjetosShow();
    if (m_pages->currentWidget()->objectName() == QLatin1String("JvPanelPageResolucao"))
        m_controller->geometryEditing().JvPanelPageResolucaoShow();
}

QWidget* EditingPage::makeDrawingPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("JvPanelPageDesenho"));
    page->setAccessibleName(QStringLiteral("Desenho"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    layout->addWidget(caption(QStringLiteral("Ferramentas"), page));
    layout->addLayout(
        grid({makeToolButton(QStringLiteral("SBSeta"), QStringLiteral("Selecionar itens"), page),
              makeToolButton(QStringLiteral("SBLapis"), QStringLiteral("Lapis"), page),
              makeToolButton(QStringLiteral("SBLinha"), QStringLiteral("Linha"), page),
              makeToolButton(QStringLiteral("SBMultiLinha"),
                             QStringLiteral("Multi-linha (para terminar dê um duplo clique)"), page),
              makeToolButton(QStringLiteral("SBLetra"), QStringLiteral("Texto"), page),
              makeToolButton(QStringLiteral("SBCarimbo"), QStringLiteral("Carimbo"), page),
              makeToolButton(QStringLiteral("SBQuadrado"), QStringLiteral("Retangulo ou Quadrado"), page),
              makeToolButton(QStringLiteral("SBCirculo"), QStringLiteral("Circunferência e Elipse"), page),
              makeToolButton(QStringLiteral("SBPoligono"),
                             QStringLiteral("Poligono (para terminar dê um duplo clique)"), page),
              makeToolButton(QStringLiteral("SBJanela"), QStringLiteral("Mais ferramentas"), page),
              makeToolButton(QStringLiteral("SBRodar"), QStringLiteral("Girar em 90"), page),
              makeToolButton(QStringLiteral("SBFlip"), QStringLiteral("Espelho"), page),
              makeToolButton(QStringLiteral("SBcrop"), QStringLiteral("Redimensionar"), page),
              m_sbCropFinal = makeToolButton(QStringLiteral("sbCropFinal"), QStringLiteral("Cortar"), page)},
             5));
    m_sbCropFinal->setEnabled(false); // until a crop frame is laid
    connect(m_sbCropFinal, &QToolButton::clicked, m_controller, &EditingController::sbCropFinalClick);

    // Line and fill colours: a swatch and the button that changes it.
    auto colourRow = [&](QFrame* swatch, const QString& button, const QString& tip,
                         void (EditingController::*handler)()) {
        auto* row = new QHBoxLayout;
        row->addWidget(swatch);
        QToolButton* b = makeToolButton(button, tip, page);
        connect(b, &QToolButton::clicked, m_controller, handler);
        row->addWidget(b);
        row->addStretch(1);
        layout->addLayout(row);
    };
    layout->addWidget(caption(QStringLiteral("Cor da linha"), page));
    m_pnCorLinha = makeSwatch(QStringLiteral("pnCorLinha"), QStringLiteral("Cor da linha"), Qt::blue, page);
    colourRow(m_pnCorLinha, QStringLiteral("SBcorLinha"), QStringLiteral("Mudar cor de linhas"),
              &EditingController::SBcorLinhaClick);
    layout->addWidget(caption(QStringLiteral("Cor de preenchimento"), page));
    m_pnCorPreenchimento = makeSwatch(QStringLiteral("pnCorPreenchimento"),
                                      QStringLiteral("Cor de preenchimento"), QColor(0xC0, 0xC0, 0xC0), page);
    colourRow(m_pnCorPreenchimento, QStringLiteral("SBcorPreenchimento"),
              QStringLiteral("Mudar cor de preenchimento"), &EditingController::SBcorPreenchimentoClick);
    auto paint = [](QFrame* swatch, const QColor& colour) {
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, colour);
        swatch->setPalette(p);
    };
    connect(m_controller, &EditingController::lineColourChanged, this,
            [=, this](const QColor& c) { paint(m_pnCorLinha, c); });
    connect(m_controller, &EditingController::fillColourChanged, this,
            [=, this](const QColor& c) { paint(m_pnCorPreenchimento, c); });

    // Line width: the track bar writes the box, the box sets the width.
    layout->addWidget(caption(QStringLiteral("Largura da linha"), page));
    auto* widthRow = new QHBoxLayout;
    auto* trbarLargura = new QSlider(Qt::Horizontal, page);
    trbarLargura->setObjectName(QStringLiteral("trbarLargura"));
    trbarLargura->setAccessibleName(QStringLiteral("Largura da linha"));
    trbarLargura->setToolTip(QStringLiteral("Largura da linha"));
    trbarLargura->setRange(0, 10);
    trbarLargura->setValue(1);
    trbarLargura->setTickPosition(QSlider::TicksBelow);
    auto* edLargura = new QSpinBox(page);
    edLargura->setObjectName(QStringLiteral("edLargura"));
    edLargura->setAccessibleName(QStringLiteral("Largura da linha em pixels"));
    edLargura->setToolTip(QStringLiteral("Largura da linha"));
    edLargura->setRange(0, 1000);
    edLargura->setValue(1);
    connect(trbarLargura, &QSlider::valueChanged, edLargura, &QSpinBox::setValue);
    // Every text of the box counts: the spin box reports its numbers (typed or set by the track
    // bar), its editor also a text left without one.
    connect(edLargura, &QSpinBox::textChanged, m_controller, &EditingController::edLarguraChange);
    connect(edLargura->findChild<QLineEdit*>(), &QLineEdit::textChanged, m_controller,
            &EditingController::edLarguraChange);
    widthRow->addWidget(trbarLargura, 1);
    widthRow->addWidget(edLargura);
    layout->addLayout(widthRow);

    layout->addWidget(caption(QStringLiteral("Preenchimento dos objetos"), page));
    auto* comboBox3 = new QComboBox(page);
    comboBox3->setObjectName(QStringLiteral("ComboBox3"));
    comboBox3->setAccessibleName(QStringLiteral("Preenchimento dos objetos"));
    comboBox3->setToolTip(QStringLiteral("Preenchimento dos objetos"));
    comboBox3->addItems(
        {QStringLiteral("Sem fundo"), QStringLiteral("Opaco"), QStringLiteral("Transparente")});
    comboBox3->setCurrentIndex(2);
    connect(comboBox3, &QComboBox::currentIndexChanged, m_controller, &EditingController::ComboBox3Change);
    layout->addWidget(comboBox3);

    layout->addWidget(caption(QStringLiteral("Preencher com linhas"), page));
    auto* comboBoxEx1 = new QComboBox(page);
    comboBoxEx1->setObjectName(QStringLiteral("ComboBoxEx1"));
    comboBoxEx1->setAccessibleName(QStringLiteral("Preencher com linhas"));
    comboBoxEx1->setToolTip(QStringLiteral("Preencher com linhas"));
    comboBoxEx1->setIconSize(QSize(20, 20));
    const QString hatchings[] = {QStringLiteral("Sem linhas"),     QStringLiteral("Horizontais"),
                                 QStringLiteral("Verticais"),      QStringLiteral("Diagonal (C-B)"),
                                 QStringLiteral("Diagonal (B-C)"), QStringLiteral("Quadriculado"),
                                 QStringLiteral("Cruzadas")};
    for (int i = 0; i < 7; ++i)
        comboBoxEx1->addItem(icons::hatching(hatch::None + i), hatchings[i]);
    comboBoxEx1->setCurrentIndex(-1);
    connect(comboBoxEx1, &QComboBox::currentIndexChanged, m_controller,
            &EditingController::ComboBoxEx1Change);
    layout->addWidget(comboBoxEx1);

    layout->addStretch(1);
    return page;
}

QWidget* EditingPage::makeObjectsPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("JvPanelPageObjetos"));
    page->setAccessibleName(QStringLiteral("Objetos"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    layout->addWidget(caption(QStringLiteral("Objetos"), page));
    QToolButton* sbImagem =
        makeToolButton(QStringLiteral("SBImagem"), QStringLiteral("Inserir imagem"), page);
    layout->addLayout(
        grid({makeToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("Selecionar itens"), page),
              sbImagem, makeToolButton(QStringLiteral("SBRegua"), QStringLiteral("Régua"), page)},
             5));

    // The arrows laid out as they point: a compass around an empty centre.
    layout->addWidget(caption(QStringLiteral("Setas"), page));
    const std::pair<int, const char*> arrows[] = {{5, "Seta para cima e para a esquerda"},
                                                  {2, "Seta para cima"},
                                                  {6, "Seta para cima e para a direita"},
                                                  {1, "Seta para a esquerda"},
                                                  {0, nullptr},
                                                  {3, "Seta para a direita"},
                                                  {8, "Seta para baixo e para a esquerda"},
                                                  {4, "Seta para baixo"},
                                                  {7, "Seta para baixo e para a direita"}};
    std::vector<QToolButton*> arrowButtons;
    for (const auto& [number, tip] : arrows)
        arrowButtons.push_back(
            number ? makeToolButton(QStringLiteral("SBApontador%1").arg(number), QString::fromUtf8(tip), page)
                   : nullptr);
    auto* arrowRow = new QHBoxLayout;
    arrowRow->addLayout(grid(arrowButtons, 3));
    arrowRow->addStretch(1);
    layout->addLayout(arrowRow);

    layout->addWidget(caption(QStringLiteral("Tamanho da seta"), page));
    auto* sdTamanho = new QSlider(Qt::Horizontal, page);
    sdTamanho->setObjectName(QStringLiteral("sdTamanho"));
    sdTamanho->setAccessibleName(QStringLiteral("Tamanho da seta"));
    sdTamanho->setToolTip(QStringLiteral("Tamanho da seta"));
    sdTamanho->setRange(1, 3);
    sdTamanho->setValue(3);
    sdTamanho->setPageStep(1);
    sdTamanho->setTickPosition(QSlider::TicksBelow);
    sdTamanho->setTickInterval(1);
    m_controller->setSdTamanho(sdTamanho->value());
    connect(sdTamanho, &QSlider::valueChanged, m_controller, &EditingController::setSdTamanho);
    layout->addWidget(sdTamanho);

    // The favourite picture: a click places it, the popup menu points it at another file.
    layout->addWidget(caption(QStringLiteral("Imagem favorita"), page));
    m_imConfig = new QToolButton(page);
    m_imConfig->setObjectName(QStringLiteral("imConfig"));
    m_imConfig->setToolTip(
        QStringLiteral("Inserir a imagem favorita (botão direito: Apontar para outra imagem)"));
    m_imConfig->setIconSize(kFavouriteThumbnail);
    m_imConfig->setFixedSize(kFavouriteThumbnail + QSize(10, 10));
    m_imConfig->setFocusPolicy(Qt::StrongFocus);
    m_imConfig->setText(QStringLiteral("Sem imagem favorita"));
    m_imConfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* popupMenu2 = new QMenu(m_imConfig);
    popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    popupMenu2->setAccessibleName(QStringLiteral("Imagem favorita"));
    QAction* pointElsewhere = popupMenu2->addAction(QStringLiteral("Apontar para outra imagem"));
    pointElsewhere->setObjectName(QStringLiteral("Apontarparaoutraimagem1"));
    connect(pointElsewhere, &QAction::triggered, m_controller,
            &EditingController::Apontarparaoutraimagem1Click);
    m_imConfig->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_imConfig, &QWidget::customContextMenuRequested, this,
            [this, popupMenu2](const QPoint& pos) { popupMenu2->popup(m_imConfig->mapToGlobal(pos)); });
    connect(m_imConfig, &QToolButton::clicked, m_controller, &EditingController::imConfigClick);
    layout->addWidget(m_imConfig);

    layout->addStretch(1);
    return page;
}

QWidget* EditingPage::makeColourPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("JvPanelPageCor"));
    page->setAccessibleName(QStringLiteral("Correção de Cor"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    // `built` is the label as the page is built, `text` its caption once the value changed: the
    // lightness label starts with the laboratory's own spelling "Luminosidada".
    const struct {
        const char *slider, *caption, *built, *text;
        int minimum, maximum, neutral;
    } sliders[] = {{"sdBrilho", "lbBrilho", "Brilho: ", "Brilho: ", -100, 100, 0},
                   {"sdContraste", "lbContraste", "Contraste: ", "Contraste: ", -100, 100, 0},
                   {"sdGamma", "lbGamma", "Gamma: ", "Gamma: ", 1, 500, 100},
                   {"sdHue", "lbHue", "Hue: ", "Hue: ", -100, 100, 0},
                   {"sdSaturacao", "lbSaturacao", "Saturação: ", "Saturação: ", -100, 100, 0},
                   {"sdLuminosidade", "lbLuminosidade", "Luminosidada: ", "Luminosidade: ", -100, 100, 0}};
    for (int i = 0; i < 6; ++i) {
        const auto& d = sliders[i];
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QString::fromLatin1(d.slider));
        slider->setRange(d.minimum, d.maximum);
        slider->setValue(d.neutral);
        slider->setSingleStep(1);
        slider->setPageStep(10);
        auto* caption = new QLabel(QString::fromUtf8(d.built) + QString::number(d.neutral), page);
        caption->setObjectName(QString::fromLatin1(d.caption));
        caption->setBuddy(slider);
        slider->setAccessibleName(QString::fromUtf8(d.text).chopped(2));
        // Applied when the user lets go of the slider; a step by the keyboard is let go at once.
        connect(slider, &QSlider::sliderReleased, this, &EditingPage::applyColour);
        connect(slider, &QSlider::valueChanged, this,
                [this, slider, caption, text = QString::fromUtf8(d.text)](int v) {
                    caption->setText(text + QString::number(v));
                    if (!slider->isSliderDown())
                        applyColour();
                });
        m_sliders[i] = slider;
        m_colourLabels[i] = caption;
        layout->addWidget(slider);
        layout->addWidget(caption);
    }
    auto* seeVariations = new QPushButton(QStringLiteral("Corrigir visualizando"), page);
    seeVariations->setObjectName(QStringLiteral("JvXPButton1"));
    connect(seeVariations, &QPushButton::clicked, this, &EditingPage::JvXPButton1Click);
    layout->addSpacing(8);
    layout->addWidget(seeVariations);
    layout->addStretch(1);
    return page;
}

void EditingPage::applyColour() {
    ColourSliders v;
    v.brightness = m_sliders[0]->value();
    v.contrast = m_sliders[1]->value();
    v.gamma = m_sliders[2]->value();
    v.hue = m_sliders[3]->value();
    v.saturation = m_sliders[4]->value();
    v.lightness = m_sliders[5]->value();
    m_controller->colourCorrection().apply(v);
}

void EditingPage::showColourValues() {
    const ColourSliders& v = m_controller->colourCorrection().values();
    const int values[] = {v.brightness, v.contrast, v.gamma, v.hue, v.saturation, v.lightness};
    for (int i = 0; i < 6; ++i) {
        {
            QSignalBlocker block(m_sliders[i]); // setting a slider from here applies nothing
            m_sliders[i]->setValue(values[i]);
        }
        const QString text = m_colourLabels[i]->text();
        m_colourLabels[i]->setText(text.left(text.indexOf(u':') + 2) + QString::number(values[i]));
    }
}

QWidget* EditingPage::makeResolutionPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("JvPanelPageResolucao"));
    page->setAccessibleName(QStringLiteral("Resolução"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    m_edTamanhoNovo = new QSpinBox(page);
    m_edTamanhoNovo->setObjectName(QStringLiteral("edTamanhoNovo"));
    m_edTamanhoNovo->setAccessibleName(QStringLiteral("Percentual do novo tamanho"));
    m_edTamanhoNovo->setRange(1, 200);
    m_edTamanhoNovo->setValue(100);
    auto* note = new QLabel(QStringLiteral("Percentual em relação o tamanho original e o novo"), page);
    note->setWordWrap(true);
    note->setBuddy(m_edTamanhoNovo);
    layout->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addWidget(m_edTamanhoNovo);
    row->addWidget(new QLabel(QStringLiteral(" %  "), page));
    row->addStretch(1);
    layout->addLayout(row);
    m_lbTamanhoAtual = new QLabel(page);
    m_lbTamanhoAtual->setObjectName(QStringLiteral("lbTamanhoAtual"));
    m_lbTamanhoNovo = new QLabel(page);
    m_lbTamanhoNovo->setObjectName(QStringLiteral("lbTamanhoNovo"));
    auto* current = caption(QStringLiteral("Tamanho atual:"), page);
    current->setBuddy(m_lbTamanhoAtual);
    auto* resized = caption(QStringLiteral("Novo tamanho:"), page);
    resized->setBuddy(m_lbTamanhoNovo);
    layout->addWidget(current);
    layout->addWidget(m_lbTamanhoAtual);
    layout->addWidget(resized);
    layout->addWidget(m_lbTamanhoNovo);
    auto* resizeButton = new QPushButton(QStringLiteral("Redimensionar"), page);
    resizeButton->setObjectName(QStringLiteral("JvXPButton6"));
    layout->addSpacing(8);
    layout->addWidget(resizeButton);
    layout->addStretch(1);
    GeometryEditing& geometryEditing = m_controller->geometryEditing();
    connect(m_edTamanhoNovo, &QSpinBox::valueChanged, &geometryEditing,
            &GeometryEditing::edTamanhoNovoChange);
    connect(resizeButton, &QPushButton::clicked, &geometryEditing, &GeometryEditing::JvXPButton6Click);
    return page;
}

void EditingPage::JvXPButton1Click() {
    // The page control that holds the variation page (pgOperacoes) shows it.
    if (auto* stack = qobject_cast<QStackedWidget*>(
            m_variationsPage->parentWidget() ? m_variationsPage->parentWidget()->parentWidget() : nullptr))
        stack->setCurrentWidget(m_variationsPage->parentWidget());
    m_variationsPage->tsCorVisualizarShow(m_view->FileName());
}

void EditingPage::showFavourite(const QString& path) {
    // Without a picture the button shows its text, and is read by it; with one, by what it is.
    m_imConfig->setAccessibleName(QString());
    if (path.isEmpty()) {
        m_imConfig->setIcon(QIcon());
        m_imConfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_imConfig->setToolTip(
            QStringLiteral("Sem imagem favorita (botão direito: Apontar para outra imagem)"));
        return;
    }
    // Only a reduced copy is decoded for the thumbnail.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid())
        reader.setScaledSize(original.scaled(kFavouriteThumbnail, Qt::KeepAspectRatio));
    const QImage thumbnail = reader.read();
    m_imConfig->setIcon(thumbnail.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumbnail)));
    m_imConfig->setToolButtonStyle(thumbnail.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    if (!thumbnail.isNull())
        m_imConfig->setAccessibleName(QStringLiteral("Imagem favorita"));
    m_imConfig->setToolTip(path + QStringLiteral("\n(botão direito: Apontar para outra imagem)"));
}

void EditingPage::showThisPage() {
    // The page control that holds this page (pgOperacoes) shows it.
    for (QWidget* w = this; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
            stack->setCurrentWidget(w);
            return;
        }
}

void EditingPage::AbrirImagemNoEditor(const QString& path) {
    showThisPage();
    m_controller->AbrirImagemNoEditor(path);
}

void EditingPage::LimparEditor() {
    m_controller->LimparEditor();
    leaveVariations();
}

bool EditingPage::variationsShown() const {
    const QWidget* holder = m_variationsPage->parentWidget();
    const auto* stack = qobject_cast<const QStackedWidget*>(holder ? holder->parentWidget() : nullptr);
    return stack && stack->currentWidget() == holder;
}

void EditingPage::leaveVariations() {
    if (variationsShown())
        showThisPage();
    m_variationsPage->forgetFile();
}

QString EditingPage::shownFile() const {
    return m_view->FileName();
}

void EditingPage::firstActivation() {
    m_controller->firstActivation();
}

void EditingPage::escapePressed() {
    m_controller->escapePressed();
}

void EditingPage::deleteAnnotations() {
    m_controller->deleteSelected();
}

void EditingPage::closing() {
    m_controller->shutDown();
}

} // namespace sorvan::editing
