#include "camera/fmprincipal.h"

#include "camera/examfiling.h"
#include "camera/handback.h"
#include "camera/previewbox.h"
#include "catalogue/filing/messages.h"
#include "platform/camera/cameraview.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/input/camerabutton.h"
#include "platform/input/capturekey.h"
#include "platform/media/shuttersound.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvan::camera {

namespace {

QFrame* makePanel(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAccessibleName(accessibleName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setFixedSize(117, 25);
    return button;
}

// A top-level plain widget is only a client area to assistive technology; the program's main window
// must be announced as a window.
QAccessibleInterface* accessibleMainWindow(const QString& className, QObject* object) {
    if (object && object->isWidgetType() &&
        className == QLatin1String(TfmPrincipal::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TfmPrincipal::TfmPrincipal(const QStringList& arguments, std::unique_ptr<CameraSource> camera,
                           ExamFiling& filing, Dialogs& dialogs, const QString& programFolder,
                           QWidget* parent)
    : QWidget(parent), m_line(CommandLine::fromArguments(arguments.mid(1))), m_filing(filing),
      m_dialogs(dialogs), m_programFolder(programFolder) {
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleMainWindow), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("fmPrincipal"));
    setWindowTitle(QStringLiteral("Câmera"));
    setAccessibleName(QStringLiteral("Câmera"));
    // Tahoma where the machine has it; otherwise a narrow face, so the captions fit their buttons.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSize(8);
    setFont(font);
    m_camera = new CameraView(std::move(camera), this);
    buildControls();
    resize(705, 351);

    // Both capture buttons need the exam number, in path mode too.
    if (m_line.stNrExame.isEmpty()) {
        m_bbSalvar->setEnabled(false);
        m_bbCapturar->setEnabled(false);
    }

    // Hands-free: the key the workstation's user chose, and the camera's own snapshot button, capture
    // and go on, as "Capturar e continuar" does.
    m_captureKey = new CaptureKeyFilter(
        this, [this]() -> QAbstractButton* { return m_bbSalvar->isEnabled() ? m_bbSalvar : nullptr; }, this);
    m_captureKey->setKey(captureKeyFromText(m_bench.captureKey()));
    m_cameraButton = new CameraButton(cameraButtonNode, evdevOpener(), this);
    connect(m_cameraButton, &CameraButton::pressed, m_captureKey, &CaptureKeyFilter::trigger);
    connect(m_cameraButton, &CameraButton::unavailable, this, [this](const QString& message) {
        m_status->setText(message);
        m_status->setAccessibleName(message);
        m_status->show();
    });
    connect(m_camera, &CameraView::stateChanged, this, [this](CameraView::State state) {
        if (state == CameraView::State::Live)
            m_cameraButton->watch(m_camera->source().devices().value(m_camera->deviceIndex()).id);
        else if (state != CameraView::State::Paused && state != CameraView::State::Starting)
            m_cameraButton->watch(QString());
    });
}

TfmPrincipal::~TfmPrincipal() = default;

void TfmPrincipal::buildControls() {
    m_panel1 = makePanel(QStringLiteral("Panel1"), QStringLiteral("Painel da câmera"), this);
    m_camera->setObjectName(QStringLiteral("dxCameraControl1"));
    m_camera->setParent(m_panel1);
    auto* cameraLayout = new QVBoxLayout(m_panel1);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    cameraLayout->addWidget(m_camera);

    m_panel2 = makePanel(QStringLiteral("Panel2"), QStringLiteral("Painel da captura"), this);
    m_panel2->setFixedWidth(290);
    m_preview = new PreviewBox(m_panel2);
    m_preview->setObjectName(QStringLiteral("cxImage1"));
    m_preview->setAccessibleName(QStringLiteral("Última captura"));
    m_preview->setFixedSize(267, 233);

    m_panel3 = makePanel(QStringLiteral("Panel3"), QStringLiteral("Painel dos botões"), m_panel2);
    m_panel3->setFixedHeight(90);
    m_bbCapturar = makeButton(QStringLiteral("bbCapturar"), QStringLiteral("Capturar e sair"), m_panel3);
    m_bbSalvar = makeButton(QStringLiteral("bbSalvar"), QStringLiteral("Capturar e continuar"), m_panel3);
    m_bbAlterarCamera =
        makeButton(QStringLiteral("bbAlterarCamera"), QStringLiteral("Alterna câmera"), m_panel3);
    m_bbSair = makeButton(QStringLiteral("bbSair"), QStringLiteral("Sair"), m_panel3);
    auto* buttons = new QGridLayout(m_panel3);
    buttons->setContentsMargins(10, 12, 10, 12);
    buttons->setHorizontalSpacing(14);
    buttons->addWidget(m_bbCapturar, 0, 0);
    buttons->addWidget(m_bbSalvar, 0, 1);
    buttons->addWidget(m_bbAlterarCamera, 1, 0);
    buttons->addWidget(m_bbSair, 1, 1);
    setTabOrder(m_bbCapturar, m_bbSair);
    setTabOrder(m_bbSair, m_bbAlterarCamera);
    setTabOrder(m_bbAlterarCamera, m_bbSalvar);
    // The camera's settings button comes after the capture buttons.
    setTabOrder(m_bbSalvar, m_camera->settingsButton());

    m_status = new QLabel(m_panel2);
    m_status->setObjectName(QStringLiteral("lbSituacao"));
    m_status->setAccessibleName(QStringLiteral("Situação"));
    m_status->hide(); // shown only when there is something to say
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* right = new QVBoxLayout(m_panel2);
    right->setContentsMargins(0, 8, 0, 0);
    right->addWidget(m_preview, 0, Qt::AlignHCenter);
    right->addWidget(m_status);
    right->addStretch();
    right->addWidget(m_panel3);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel1, 1);
    layout->addWidget(m_panel2);

    connect(m_bbCapturar, &QPushButton::clicked, this, &TfmPrincipal::bbCapturarClick);
    connect(m_bbSalvar, &QPushButton::clicked, this, &TfmPrincipal::bbSalvarClick);
    connect(m_bbAlterarCamera, &QPushButton::clicked, this, &TfmPrincipal::bbAlterarCameraClick);
    connect(m_bbSair, &QPushButton::clicked, this, &TfmPrincipal::bbSairClick);
}

void TfmPrincipal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_camera->play();
    }
}

void TfmPrincipal::closeEvent(QCloseEvent* event) {
    // A capture in progress finishes first; "Capturar e sair" ends the program by itself.
    if (m_capturing) {
        event->ignore();
        return;
    }
    m_camera->stop();
    event->accept();
}

void TfmPrincipal::bbSairClick() {
    close();
    QCoreApplication::quit();
}

void TfmPrincipal::bbCapturarClick() {
    if (captureAndDeliver(true)) {
        playShutter();
        bbSairClick();
    }
}

void TfmPrincipal::bbSalvarClick() {
    if (captureAndDeliver(false))
        playShutter();
}

void TfmPrincipal::playShutter() {
    if (!m_bench.shutterSound())
        return;
    if (!m_shutterSound)
        m_shutterSound = ShutterSound::create(this);
    m_shutterSound->play();
}

// Switches between the first and the second camera. From a device picked through the view's own
// settings button beyond the second, it returns to the first.
void TfmPrincipal::bbAlterarCameraClick() {
    if (m_camera->deviceCount() < 2) {
        m_dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("Não há uma segunda câmera conectada a este computador."));
        return;
    }
    m_camera->setDeviceIndex(m_camera->deviceIndex() == 0 ? 1 : 0);
}

// The frozen frame and its preview stay on screen for a moment, so that the user sees what was
// taken before the program goes on (and, for "Capturar e sair", ends). The window repaints but takes
// no input meanwhile.
void TfmPrincipal::holdFrozenPicture() {
    QEventLoop loop;
    QTimer::singleShot(m_exitPause, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool TfmPrincipal::captureAndDeliver(bool exitAfter) {
    if (m_capturing)
        return false;
    QScopedValueRollback<bool> capturing(m_capturing, true);

    // Without a picture on screen there is nothing to capture, and the hand-back files of the last
    // capture must not be replaced by an empty frame.
    if (!m_camera->capture()) {
        m_dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("A câmera não está mostrando imagem. Nada foi capturado."));
        return false;
    }
    m_camera->pause();
    m_preview->setPicture(m_camera->capturedBitmap());
    if (exitAfter)
        holdFrozenPicture();
    m_camera->play();

    try {
        const HandBackFiles files(m_programFolder);
        // Held until the capture is filed or copied: another camera program or the workstation,
        // capturing at the same moment, must neither replace this picture nor file it as theirs.
        catalogue::HandBackLock lock(files.folder());
        if (!lock.acquire()) {
            if (lock.busy())
                m_dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"), lock.message());
            else
                m_dialogs.error(nullptr, lock.message());
            return false;
        }
        // The camera's calibration at this resolution, if the user made one, goes with the picture.
        const QImage picture = m_preview->picture();
        const QString device = m_camera->source().devices().value(m_camera->deviceIndex()).description;
        if (!files.write(picture, m_dialogs, m_bench.pixelsPerMm(device, picture.size())))
            return false;
        return m_line.bogSorvan ? fileIntoExam(files.jpegPath()) : deliverToPath(files.jpegPath());
    } catch (const Error& e) {
        m_dialogs.error(nullptr, e.message());
        return false;
    }
}

// Only a filed capture ends "Capturar e sair". Every other outcome tells the user that the image was
// not saved and keeps the program open, so the capture is never dropped unnoticed: the next capture
// (or the same one again) can still be filed, and the hand-back file keeps the picture meanwhile.
bool TfmPrincipal::fileIntoExam(const QString& capturedJpeg) {
    const catalogue::FilingResult result =
        m_filing.fileCapture(m_line.stNrExame, capturedJpeg, m_line.bogUsaVelmo);
    catalogue::tellFilingResult(m_dialogs, result, catalogue::FilingFront::CameraProgram, m_line.stNrExame);
    return result.outcome == catalogue::FilingResult::Outcome::Filed;
}

// Path mode: the capture is copied to the file named on the command line, never over a file the
// user did not agree to replace. Only a delivered capture ends "Capturar e sair".
bool TfmPrincipal::deliverToPath(const QString& capturedJpeg) {
    const QString& target = m_line.stgCaminhoImagem;
    const QString targetFile = fileSystemPath(target);
    if (!target.isEmpty() && QFileInfo::exists(targetFile)) {
        if (!catalogue::confirmReplace(m_dialogs))
            return false;
        QFile::remove(targetFile);
    }
    if (target.isEmpty() || !QFile::copy(fileSystemPath(capturedJpeg), targetFile)) {
        m_dialogs.error(nullptr, catalogue::notSavedText());
        return false;
    }
    m_dialogs.notice(nullptr, catalogue::savedText(fileNamePart(target)));
    return true;
}

} // namespace sorvan::camera
