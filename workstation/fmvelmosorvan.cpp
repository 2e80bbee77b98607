#include "workstation/fmvelmosorvan.h"

#include "capture/capturecontroller.h"
#include "capture/capturestation.h"
#include "catalogue/archive/dicomarchive.h"
#include "catalogue/filing/imageinsertion.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "catalogue/session/examrefresh.h"
#include "catalogue/session/examsession.h"
#include "catalogue/strip/thumbnailsource.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "data/db/dmvelmoimage.h"
#include "data/settings/benchsettings.h"
#include "editing/colour/variationspage.h"
#include "editing/files/filepages.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/editingpage.h"
#include "platform/camera/camerasource.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/icons/icons.h"
#include "platform/input/capturekey.h"
#include "platform/widgets/captions.h"
#include "workstation/barcode/barcodekeyfilter.h"
#include "workstation/barcode/exambarcodecheck.h"
#include "workstation/capturehost.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/examheaderline.h"
#include "workstation/examimageeditor.h"
#include "workstation/exampage.h"
#include "workstation/startup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>

namespace sorvan::workstation {

namespace {

constexpr int kLeftColumnWidth = 175;
constexpr int kNavigationButtonWidth = 76;
constexpr int kStripHeight = 142;

// An empty operation page, present and named; its contents come from the page's own widget.
QWidget* page(const QString& name, const QString& accessible, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAccessibleName(accessible);
    return w;
}

} // namespace

TfmVelmoSorvan::TfmVelmoSorvan(const QStringList& arguments, const QString& programFolder, Dialogs& dialogs,
                               QWidget* parent)
    : QMainWindow(parent), m_commandLine(CommandLine::fromArguments(arguments)),
      m_programFolder(programFolder), m_settings(programFolder), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("fmVelmoSorvan"));
    setWindowTitle(QStringLiteral("Sorvan"));
    setAccessibleName(QStringLiteral("Sorvan"));
    resize(1280, 800);

    // While the attachment to the database is being made (below), the engine tries several hundred
    // names of the Unicode library, each a load through the program loader, whose lock it takes again at
    // once: this thread, needing the same lock, would wait through all of them. What this thread needs
    // of the loader while the window is built and shown is therefore done first: every image format
    // plugin (the view checks the formats it can read, the style's icons are read) and Qt's animation
    // timer of this thread (a thread-local object, registered through the loader's lock, made at the
    // first layout otherwise).
    QImageReader::supportedImageFormats();
    {
        QVariantAnimation timerOfThisThread;
        timerOfThisThread.setDuration(1);
        timerOfThisThread.start();
        timerOfThisThread.stop();
    }

    // The open exam's catalogue and the services around it come first: the pages below show them.
    m_session = new catalogue::ExamSession(
        m_settings, m_dialogs, catalogue::ExamSession::ConnectionMessage::NamingTheDatabase, this);
    // With an exam on the command line, the attachment to the database is made on another thread while
    // the window is built.
    if (m_commandLine.hasExam)
        m_session->attachAhead();
    m_thumbnails = std::make_unique<catalogue::ThumbnailLoader>();
    m_catalogue = new catalogue::ExamCatalogue(*m_session, this);
    m_catalogue->setWindow(this);
    m_insertion = new catalogue::ImageInsertion(*m_session, m_commandLine.bogUsaVelmo, this);
    connect(m_insertion, &catalogue::ImageInsertion::imageFiled, m_catalogue,
            &catalogue::ExamCatalogue::AtualizarCatalogo);
    m_fileIntoExam = [insertion = m_insertion](const QString& source, double pixelsPerMm) {
        return insertion->InserirImagemEmExame(source, pixelsPerMm);
    };
    m_examControl = new ExamControl(*m_session, *m_catalogue, this);
    connect(m_examControl, &ExamControl::examOpened, this, [this] {
        // The colour grid may still hold a picture opened before (from the file viewer).
        if (m_editingPage)
            m_editingPage->leaveVariations();
        enableExamControls(true);
        emit examLoaded();
    });
    connect(m_examControl, &ExamControl::examClosed, this, [this] {
        if (m_editor)
            m_editor->LimparEditor();
        enableExamControls(false);
        emit examLoaded();
    });

    // A code read by a barcode reader anywhere in the window is taken from the focused control and
    // checked against the open exam; the confirmation goes to the status line.
    m_barcodeReader = new BarcodeKeyFilter(*this, {}, this);
    m_barcodeCheck = new ExamBarcodeCheck(
        *m_session, *m_examControl, this,
        [this](const QString& text) { statusBar()->showMessage(text, 10000); }, this);
    connect(m_barcodeReader, &BarcodeKeyFilter::codeRead, m_barcodeCheck, &ExamBarcodeCheck::codeRead);
    // Another workstation's filings into the open exam show in the strip without reopening it.
    m_refresh = new catalogue::ExamRefresh(
        m_session->settings(), *m_catalogue,
        [this] {
            return m_examControl->isOpen() && !m_barcodeReader->waiting() &&
                   !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
        },
        this);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setAccessibleName(QStringLiteral("Situação"));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitterPrincipal"));
    split->setChildrenCollapsible(true);
    const LeftColumn left = buildLeftColumn();
    m_tsArquivos = left.tsArquivos;
    const RightArea right = buildRightArea();
    m_pages = right.pages;
    m_tsVisualizaArquivos = right.tsVisualizaArquivos;
    split->addWidget(left.column);
    split->addWidget(right.area);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({split->widget(0)->minimumWidth(), 1280});
    setCentralWidget(split);

    // Delete is a window-wide shortcut for the annotations; text fields (the legend memo) keep the
    // key for their own text while they have the focus.
    m_action1 = new QAction(QStringLiteral("Excluir anotações selecionadas"), this);
    m_action1->setObjectName(QStringLiteral("Action1"));
    m_action1->setShortcut(QKeySequence(Qt::Key_Delete));
    m_action1->setShortcutContext(Qt::WindowShortcut);
    connect(m_action1, &QAction::triggered, this, &TfmVelmoSorvan::deleteAnnotations);
    addAction(m_action1);

    // The remembered capture method; a value outside the list leaves it without selection. An
    // unreadable settings file reads as the default, "Método 1".
    const int metodo = m_settings.metodo();
    m_examPage->cbMetodoCaptura()->setCurrentIndex(
        metodo >= 0 && metodo < m_examPage->cbMetodoCaptura()->count() ? metodo : -1);

    // The editing page creates the view (reporting a view that cannot show pictures) and sets the
    // annotation tools' defaults; it answers the window's Escape, Delete and closing.
    m_editingPage = new editing::EditingPage(m_dialogs, data::UserStore(), m_pages.tsEdicao);
    auto* editingLayout = new QVBoxLayout(m_pages.tsEdicao);
    editingLayout->setContentsMargins(0, 0, 0, 0);
    editingLayout->addWidget(m_editingPage);
    m_examEditor = std::make_unique<ExamImageEditor>(*m_editingPage, *m_catalogue, m_dialogs, this);
    setEditor(m_examEditor.get());
    connect(this, &TfmVelmoSorvan::escapePressed, m_editingPage, &editing::EditingPage::escapePressed);
    connect(this, &TfmVelmoSorvan::deleteAnnotations, m_editingPage,
            &editing::EditingPage::deleteAnnotations);
    connect(this, &TfmVelmoSorvan::closing, m_editingPage, &editing::EditingPage::closing);
    // A ruler calibration is kept for one of the capture pages' devices.
    m_editingPage->controller().setCaptureDevices([this] {
        const capture::CaptureStation* station = captureStation();
        return editing::CaptureDevices{station->deviceNames(), station->deviceInUse()};
    });
    // The colour variation grid is the editing page's, shown as the operation page tsCorVisualizar.
    auto* variationsLayout = new QVBoxLayout(m_pages.tsCorVisualizar);
    variationsLayout->setContentsMargins(0, 0, 0, 0);
    variationsLayout->addWidget(&m_editingPage->variationsPage());
    m_editingPage->variationsPage().show();

    // The start-up sequence: the window is painted before the exam opens and the pages are made.
    m_startup = new Startup(
        m_commandLine.hasExam,
        {.openExam = [this] { loadCommandLineExam(); },
         .examOpen = [this] { return m_examControl->isOpen(); },
         .attaching = [this] { return m_session->attaching(); },
         .prepare = [this] { m_editingPage->firstActivation(); },
         .repaint =
             [this] {
                 if (isVisible())
                     repaint();
             },
         .paintPending = [this] { QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest); },
         .buildPages = [this] { buildHiddenPages(); }},
        {}, this);
    connect(m_session, &catalogue::ExamSession::attachmentAheadDone, m_startup, &Startup::attachmentDone);

    // The pages the first screen does not show (the file tab, the templates, the capture pages) are
    // built once the exam is on the screen (handleActivation), or before when something asks for them. The
    // controls that lead to them reach them through their accessors.
    connect(m_examPage->buVelmoArquivo(), &QPushButton::clicked, this, [this] {
        setIndiceImagemSelecionada(-1);
        filePages()->buVelmoArquivoClick();
    });
    connect(m_examPage->buVelmoModelos(), &QPushButton::clicked, this, [this] {
        setIndiceImagemSelecionada(-1);
        filePages()->openTemplates();
    });
    connect(m_examPage->buVelmoCaptura(), &QPushButton::clicked, this,
            [this] { captureStation()->controller().buVelmoCapturaClick(); });
    connect(m_examPage->cbMetodoCaptura(), &QComboBox::activated, this,
            [this] { captureStation()->controller().buVelmoCapturaClick(); });
    connect(m_pcPrincipal, &QTabWidget::currentChanged, this,
            [this] { captureStation()->navigationChanged(); });

    buildArchiveSending();
    enableExamControls(false);
    m_pcPrincipal->setCurrentIndex(0);
    switchMainPage(0);
}

void TfmVelmoSorvan::buildArchiveSending() {
    m_archive = new catalogue::DicomArchive(*m_session, *m_catalogue, data::UserStore(),
                                            catalogue::ArchiveQueue(catalogue::ArchiveQueue::defaultPath()),
                                            this, this);
    connect(m_insertion, &catalogue::ImageInsertion::imageFiled, m_archive,
            &catalogue::DicomArchive::imageFiled);
    connect(m_examPage->buVelmoDICOM(), &QPushButton::clicked, m_archive, &catalogue::DicomArchive::sendExam);
    // The strip's item sends the image the menu was opened on; it shows only while an archive is named.
    connect(m_strip->acEnviarDICOM(), &QAction::triggered, m_archive,
            [this] { m_archive->sendImage(m_strip->menuIndex()); });
    connect(m_strip->popupMenu(), &QMenu::aboutToShow, this,
            [this] { m_strip->acEnviarDICOM()->setVisible(m_archive->configured()); });
    connect(m_archive, &catalogue::DicomArchive::imageSent, m_strip,
            [this](const QString& storedName, const QDateTime& when) {
                m_strip->setArchiveNote(storedName, catalogue::DicomArchive::sentNote(when));
            });
    // The marks are read at each opening of an exam (another session of this user may have sent since).
    connect(m_examControl, &ExamControl::examOpened, this, [this] {
        QHash<QString, QString> notes;
        if (m_archive->configured()) {
            const QHash<QString, QDateTime> sent = m_archive->sentImages();
            for (auto it = sent.cbegin(); it != sent.cend(); ++it)
                notes.insert(it.key(), catalogue::DicomArchive::sentNote(it.value()));
        }
        m_strip->setArchiveNotes(std::move(notes));
    });
    connect(m_archive, &catalogue::DicomArchive::waitingChanged, this, &TfmVelmoSorvan::showArchiveWaiting);
}

void TfmVelmoSorvan::showArchiveWaiting(int waiting) {
    // The count appears in the status bar with the first image waiting: without an archive nothing
    // changes. The bar itself stays: it also tells the barcode reader's confirmations.
    if (waiting == 0 && !m_lbFilaDICOM)
        return;
    if (!m_lbFilaDICOM) {
        m_lbFilaDICOM = new QLabel(this);
        m_lbFilaDICOM->setObjectName(QStringLiteral("lbFilaDICOM"));
        statusBar()->addWidget(m_lbFilaDICOM);
    }
    const QString text = waiting == 0 ? QString()
                         : waiting == 1
                             ? QStringLiteral("1 imagem aguardando envio ao arquivo DICOM")
                             : QStringLiteral("%1 imagens aguardando envio ao arquivo DICOM").arg(waiting);
    m_lbFilaDICOM->setText(text);
    m_lbFilaDICOM->setAccessibleName(text);
    const QString problem = m_archive->queueProblem();
    m_lbFilaDICOM->setToolTip(problem.isEmpty() ? text
                                                : text + QStringLiteral("\nÚltima tentativa: ") + problem);
    m_lbFilaDICOM->setAccessibleDescription(problem);
    m_lbFilaDICOM->setVisible(waiting > 0);
}

void TfmVelmoSorvan::buildHiddenPages() {
    if (m_filePages)
        return;
    // The file tab, the folder's thumbnails (same loader as the strip), the templates page and the
    // import from files. Both buttons of the exam page clear the strip's selection first.
    m_filePages = new editing::FilePages(*m_thumbnails, m_settings, m_dialogs, this, m_tsArquivos,
                                         m_tsVisualizaArquivos, m_pages.tsModelos);
    m_filePages->setEditor(m_editingPage);
    m_filePages->setFileIntoExam(m_fileIntoExam);
    m_filePages->setFileTabShown([this] { return m_pcPrincipal->currentIndex() == 1; });

    // The capture methods fill their pages; "Ir para Captura", the method list and the file browser's
    // method choice activate them.
    m_captureHost = std::make_unique<CaptureHostWindow>(*this);
    m_captureStation = new capture::CaptureStation(
        *m_captureHost, m_fileIntoExam, {m_pages.tsCaptura, m_pages.tsCapMCI, m_pages.tsTwain},
        createCameraSource(), m_dialogs, m_settings, data::UserStore(), m_programFolder, this);
    // Capture into the browsed folder: the file tab's method list and "Ir para capturar".
    editing::FileBrowserPage* files = m_filePages->fileBrowserPage();
    m_browsedFolder = std::make_unique<FileBrowserFolder>(m_filePages->fileBrowser());
    m_captureStation->controller().setBrowsedFolder(m_browsedFolder.get());
    // The file tab's list starts its own choice (methods 1 to 3, into the browsed folder), never the
    // exam page's method: that one may be the camera program, which files into the exam.
    connect(files->cbMetodoCapturaArq(), &QComboBox::activated, &m_captureStation->controller(),
            [this, files] {
                m_captureStation->controller().JvXPButton7Click(files->cbMetodoCapturaArq()->currentIndex());
            });
    connect(files, &editing::FileBrowserPage::captureWanted, &m_captureStation->controller(), [this, files] {
        m_captureStation->controller().JvXPButton7Click(files->cbMetodoCapturaArq()->currentIndex());
    });
    connect(this, &TfmVelmoSorvan::closing, m_captureStation, &capture::CaptureStation::releaseDevices);

    // Hands-free capture: the user's capture key (a foot pedal) and the camera's own button run the
    // capture button of the capture page shown.
    auto* captureKey = new CaptureKeyFilter(
        this, [station = m_captureStation] { return station->captureButtonShown(); }, m_captureStation);
    captureKey->setKey(captureKeyFromText(data::BenchSettings().captureKey()));
    connect(m_captureStation, &capture::CaptureStation::captureKeyChanged, captureKey,
            [captureKey](const QString& keyText) { captureKey->setKey(captureKeyFromText(keyText)); });
    connect(m_captureStation, &capture::CaptureStation::cameraButtonPressed, captureKey,
            &CaptureKeyFilter::trigger);

    // The sequential capture controls follow the navigation pane like the rest of the strip's side.
    switchMainPage(m_pcPrincipal->currentIndex());
}

TfmVelmoSorvan::~TfmVelmoSorvan() {
    // The program may end without the window being closed (a termination signal leaves the event
    // loop): the pages and the exam dialog still let go of the database before it disconnects.
    release();
}

void TfmVelmoSorvan::release() {
    if (m_released)
        return;
    m_released = true;
    m_startup->stop();
    emit closing();
    m_examControl->releaseDialog(); // before the data module it reads
    m_refresh->stop();              // its own attachment
    m_session->release();           // disconnects
}

capture::CaptureStation* TfmVelmoSorvan::captureStation() const {
    const_cast<TfmVelmoSorvan*>(this)->buildHiddenPages();
    return m_captureStation;
}

editing::FilePages* TfmVelmoSorvan::filePages() const {
    const_cast<TfmVelmoSorvan*>(this)->buildHiddenPages();
    return m_filePages;
}

int TfmVelmoSorvan::IndiceImagemSelecionada() const {
    return m_catalogue->IndiceImagemSelecionada();
}

void TfmVelmoSorvan::setIndiceImagemSelecionada(int index) {
    if (index < 0)
        m_catalogue->clearSelection();
    else
        m_catalogue->select(index);
}

bool TfmVelmoSorvan::InserirImagemEmExame(const QString& source) {
    return m_fileIntoExam(source, 0);
}

void TfmVelmoSorvan::setEditor(catalogue::ImageEditorService* editor) {
    m_editor = editor;
    m_catalogue->setEditor(editor);
}

TfmVelmoSorvan::LeftColumn TfmVelmoSorvan::buildLeftColumn() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("pnEsquerda"));
    // The column was laid out for a narrow 8-point font; with the desktop's font it grows just enough
    // for its longest caption.
    const int needed = fontMetrics().horizontalAdvance(QStringLiteral("Legenda da imagem selecionada")) + 48;
    column->setMinimumWidth(std::max(kLeftColumnWidth, needed));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QLabel* header = navigationHeader(QStringLiteral("Sorvan"), column, HeaderSize::Window);
    header->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    header->setAccessibleName(QStringLiteral("Sorvan"));
    layout->addWidget(header);

    m_pcPrincipal = new QTabWidget(column);
    m_pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    m_pcPrincipal->setAccessibleName(QStringLiteral("Navegação"));
    m_pcPrincipal->setDocumentMode(true);
    // The style sheet is the tab bar's alone: given to the tab widget it would style every control of
    // the exam page through the (slow) style sheet machinery.
    m_pcPrincipal->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { min-width: %1px; padding: 5px 4px; }").arg(kNavigationButtonWidth));
    m_examPage = new ExamPage(*m_examControl, *m_session, *m_catalogue, m_dialogs, this);
    m_pcPrincipal->addTab(m_examPage, icons::examRecord(), QStringLiteral("Velmo"));
    auto* files = page(QStringLiteral("tsArquivos"), QStringLiteral("Arquivos"), m_pcPrincipal);
    m_pcPrincipal->addTab(files, icons::filesFolder(), QStringLiteral("Arquivos"));
    connect(m_pcPrincipal, &QTabWidget::currentChanged, this, &TfmVelmoSorvan::switchMainPage);
    layout->addWidget(m_pcPrincipal, 1);
    return {column, files};
}

TfmVelmoSorvan::RightArea TfmVelmoSorvan::buildRightArea() {
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splitterDireita"));

    // Operation pages: switched only by the program, so they show no tabs.
    m_pgOperacoes = new QStackedWidget(split);
    m_pgOperacoes->setObjectName(QStringLiteral("pgOperacoes"));
    m_pgOperacoes->setAccessibleName(QStringLiteral("Operações"));
    RightArea built;
    OperationPages& pages = built.pages;
    pages.tsEdicao = page(QStringLiteral("tsEdicao"), QStringLiteral("Edição"), m_pgOperacoes);
    pages.tsEdicao->setAutoFillBackground(true);
    QPalette silver = pages.tsEdicao->palette();
    silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    pages.tsEdicao->setPalette(silver);
    pages.tsCaptura = page(QStringLiteral("tsCaptura"), QStringLiteral("Captura"), m_pgOperacoes);
    pages.tsModelos = page(QStringLiteral("tsModelos"), QStringLiteral("Modelos"), m_pgOperacoes);
    pages.tsCorVisualizar =
        page(QStringLiteral("tsCorVisualizar"), QStringLiteral("Variações de cor"), m_pgOperacoes);
    pages.tsCapMCI = page(QStringLiteral("tsCapMCI"), QStringLiteral("Captura de vídeo"), m_pgOperacoes);
    pages.tsTwain = page(QStringLiteral("tsTwain"), QStringLiteral("Scanner"), m_pgOperacoes);
    // In this order: the capture host and the editing shortcut switch to the editing page by index 0.
    for (QWidget* p : {pages.tsEdicao, pages.tsCaptura, pages.tsModelos, pages.tsCorVisualizar,
                       pages.tsCapMCI, pages.tsTwain})
        m_pgOperacoes->addWidget(p);
    m_pgOperacoes->setCurrentIndex(0);

    m_pcVisualizacao = new QStackedWidget(split);
    m_pcVisualizacao->setObjectName(QStringLiteral("pcVisualizacao"));
    m_pcVisualizacao->setAccessibleName(QStringLiteral("Miniaturas"));
    auto* tsVisualizaVelmo =
        page(QStringLiteral("tsVisualizaVelmo"), QStringLiteral("Imagens do exame"), m_pcVisualizacao);
    auto* stripLayout = new QVBoxLayout(tsVisualizaVelmo);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_strip = new catalogue::ThumbnailStrip(*m_catalogue, *m_thumbnails, tsVisualizaVelmo);
    stripLayout->addWidget(m_strip);
    m_pcVisualizacao->addWidget(tsVisualizaVelmo);
    built.tsVisualizaArquivos =
        page(QStringLiteral("tsVisualizaArquivos"), QStringLiteral("Imagens da pasta"), m_pcVisualizacao);
    m_pcVisualizacao->addWidget(built.tsVisualizaArquivos);
    m_pcVisualizacao->setMinimumHeight(60);

    // The open exam stays in sight above every operation page, capture pages included.
    auto* top = new QWidget(split);
    top->setObjectName(QStringLiteral("pnOperacoes"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    m_examHeaderLine = new ExamHeaderLine(*m_examControl, *m_session, top);
    topLayout->addWidget(m_examHeaderLine);
    topLayout->addWidget(m_pgOperacoes, 1);
    split->addWidget(top);
    split->addWidget(m_pcVisualizacao);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({800 - kStripHeight, kStripHeight});
    built.area = split;
    return built;
}

data::TdmVelmoImage* TfmVelmoSorvan::dmVelmoImage() const {
    return m_session->existingModule();
}

QToolButton* TfmVelmoSorvan::tuAbrirFechar() const {
    return m_examPage->tuAbrirFechar();
}

QComboBox* TfmVelmoSorvan::cbMetodoCaptura() const {
    return m_examPage->cbMetodoCaptura();
}

catalogue::SelectedImagePanel* TfmVelmoSorvan::pnVelmoInfo() const {
    return m_examPage->pnVelmoInfo();
}

void TfmVelmoSorvan::enableExamControls(bool enable) {
    m_examPage->enableExamControls(enable);
    m_examPage->setArchiveShown(m_archive && m_archive->configured());
}

void TfmVelmoSorvan::handleActivation() {
    m_startup->activated(isVisible() && !(windowHandle() && windowHandle()->isExposed()));
}

void TfmVelmoSorvan::loadCommandLineExam() {
    // The exam opens whatever its state, and even when the header holds no row (AbrirExame enables
    // the exam controls).
    try {
        m_examControl->AbrirExame(m_commandLine.examNumber);
    } catch (const Error& e) {
        // The program stays up without an exam; the user may open one once the database answers.
        m_dialogs.error(this, e.message());
    }
}

void TfmVelmoSorvan::switchMainPage(int index) {
    // The strip below follows the navigation pane: the exam's images with the exam page, the
    // folder's pictures with "Arquivos". The sequential capture controls belong to the exam only.
    m_pcVisualizacao->setCurrentIndex(index);
    if (m_captureStation)
        m_captureStation->setSequentialControlsShown(index == 0);
}

bool TfmVelmoSorvan::event(QEvent* e) {
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::Paint)
        m_startup->painted();
    if (e->type() == QEvent::WindowActivate) {
        handleActivation();
        // Back at the window: whatever other workstations filed meanwhile, at once.
        m_refresh->lookNow();
    }
    return result;
}

void TfmVelmoSorvan::closeEvent(QCloseEvent* e) {
    release();
    QMainWindow::closeEvent(e);
}

void TfmVelmoSorvan::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        emit escapePressed();
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

} // namespace sorvan::workstation
