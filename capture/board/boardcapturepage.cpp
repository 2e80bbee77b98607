/*
 * Capture page for a capture board. It holds a CaptureControl in a scroll area, a status line and
 * a button row. "Capturar para exame" goes straight to CaptureController. The connect button
 * toggles the device through sbCapturaConectarClick. The options dialog Tfmconfig is created
 * lazily by ensureConfig and shared by the options button and the connect path. updateState
 * recomputes the buttons from the control and the controller after every device or capture change.
 * BoardMethod adapts the page into a capture method: it shows the page, resumes a released device
 * and captures the current frame into a named file.
 */
#include "capture/board/boardcapturepage.h"

#include "capture/board/fmconfig.h"
#include "capture/capturecontroller.h"
#include "capture/sequentialcapture.h"
#include "catalogue/filing/handbackfolder.h"
#include "platform/camera/capturecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvan::capture {

namespace {

// Messages here use "\r" as their line break, as the dialogs elsewhere in this program do.
QString withMessage(const QString& text, const QString& message) {
    return text + QStringLiteral("\rMensagem: ") + message;
}

} // namespace

BoardCapturePage::BoardCapturePage(std::unique_ptr<CameraSource> source, CaptureController& controller,
                                   SequentialCapture& sequential, data::VelmoSettings settings,
                                   Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_sequential(sequential), m_settings(std::move(settings)),
      m_dialogs(dialogs) {
    setObjectName(QStringLiteral("BoardCapturePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox2"));
    m_scroll->setAccessibleName(QStringLiteral("Imagem da captura"));
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_capture1 = new CaptureControl(std::move(source));
    m_scroll->setWidget(m_capture1);
    layout->addWidget(m_scroll, 1);

    auto* statusRow = new QHBoxLayout;
    auto* statusCaptionLabel = new QLabel(QStringLiteral("Situação:"), this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    statusCaptionLabel->setBuddy(m_status);
    statusRow->addWidget(statusCaptionLabel);
    statusRow->addWidget(m_status, 1);
    layout->addLayout(statusRow);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel10"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(4, 4, 4, 4);
    m_captureButton = new QPushButton(QStringLiteral("Capturar para exame"), panel);
    m_captureButton->setObjectName(QStringLiteral("buCapturaCapturar"));
    m_captureButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Stays disabled until updateState sees a picture.
    m_captureButton->setEnabled(false);
    buttons->addWidget(m_captureButton);
    // SequentialCapture creates the auto-capture check box and count spin box, handing them back
    // through m_capAuto and m_countSpin.
    m_sequential.createControls(panel, QStringLiteral("cbCapAuto"), QStringLiteral("edQtdConf"), m_capAuto,
                                m_countSpin);
    buttons->addWidget(m_capAuto);
    buttons->addWidget(m_countSpin);
    buttons->addStretch(1);
    m_connectButton = new QToolButton(panel);
    m_connectButton->setObjectName(QStringLiteral("sbCapturaConectar"));
    m_connectButton->setText(QStringLiteral("Conectar"));
    m_connectButton->setAccessibleName(QStringLiteral("Conectar"));
    m_connectButton->setCheckable(true);
    m_connectButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_connectButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_connectButton->setFocusPolicy(Qt::StrongFocus);
    buttons->addWidget(m_connectButton);
    m_animate = new QProgressBar(panel);
    m_animate->setObjectName(QStringLiteral("Animate1"));
    m_animate->setAccessibleName(QStringLiteral("Procurando o dispositivo de captura"));
    // A 0..0 range makes the bar a busy indicator while connecting.
    m_animate->setRange(0, 0);
    m_animate->setMaximumWidth(80);
    m_animate->setTextVisible(false);
    m_animate->hide();
    buttons->addWidget(m_animate);
    m_optionsButton = new QPushButton(QStringLiteral("Opções"), panel);
    m_optionsButton->setObjectName(QStringLiteral("JvXPButton13"));
    m_optionsButton->setAccessibleName(QStringLiteral("Opções"));
    buttons->addWidget(m_optionsButton);
    m_captureKeyButton = new QPushButton(QStringLiteral("Tecla de captura..."), panel);
    m_captureKeyButton->setObjectName(QStringLiteral("buTeclaCaptura"));
    m_captureKeyButton->setAccessibleName(QStringLiteral("Tecla de captura"));
    m_captureKeyButton->setToolTip(QStringLiteral("A tecla (ou o pedal) que captura sem as mãos"));
    buttons->addWidget(m_captureKeyButton);
    layout->addWidget(panel);

    connect(m_captureButton, &QPushButton::clicked, &m_controller,
            &CaptureController::buCapturaCapturarClick);
    // toggled, not clicked: a screen reader's or switch's toggle action toggles it without a click.
    // The handler sets the button's state itself, without a signal.
    connect(m_connectButton, &QToolButton::toggled, this, &BoardCapturePage::sbCapturaConectarClick);
    connect(m_optionsButton, &QPushButton::clicked, this, &BoardCapturePage::JvXPButton13Click);
    connect(m_capture1, &CaptureControl::videoResized, m_capture1,
            [this](const QSize& size) { m_capture1->resize(size); });
    connect(m_capture1, &CaptureControl::deviceStatus, this, &BoardCapturePage::Capture1DeviceStatus);
    connect(m_capture1, &CaptureControl::deviceError, this, &BoardCapturePage::Capture1DeviceError);
    connect(m_capture1, &CaptureControl::stateChanged, this, &BoardCapturePage::updateState);
    connect(&m_controller, &CaptureController::capturingChanged, this, &BoardCapturePage::updateState);
}

// The dialog is parented to window(), not this page, so it is deleted here; an already deleted
// dialog leaves the pointer null. Disconnecting before disconnectDevice keeps the device's final
// signals from reaching this page's handlers during destruction.
BoardCapturePage::~BoardCapturePage() {
    delete m_config.data();
    m_capture1->disconnect(this);
    m_capture1->disconnectDevice(); // the camera is released when the program ends
}

// The notice is kept so that later device status texts have it appended.
void BoardCapturePage::setStatusNotice(const QString& notice) {
    m_notice = notice;
    m_status->setText(notice);
}

Tfmconfig* BoardCapturePage::fmconfig() const {
    return m_config.data();
}

// warnWithoutDevice reaches FormCreate only on the first call. Later calls return the existing
// dialog and ignore it.
Tfmconfig& BoardCapturePage::ensureConfig(bool warnWithoutDevice) {
    if (!m_config) {
        m_config = new Tfmconfig(*m_capture1, m_settings, m_dialogs, window());
        connect(m_config, &Tfmconfig::notice, this, [this](const QString& notice) {
            m_notice = notice;
            m_status->setText(notice);
        });
        m_config->FormCreate(warnWithoutDevice);
    }
    return *m_config;
}

void BoardCapturePage::JvXPButton13Click() {
    // The lists are filled once, when the dialog is made: filled again they would select the
    // device's values, and closing would store those over the remembered choices.
    Tfmconfig& config = ensureConfig(true);
    m_dialogs.exec(config);
    config.FormClose();
}

void BoardCapturePage::sbCapturaConectarClick() {
    // The guard restores the cursor and refreshes the buttons on every exit path, including a
    // thrown error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        updateState();
    });
    // A connected device makes this press a disconnect.
    if (m_capture1->connected()) {
        m_connecting = false;
        m_notice.clear();
        m_capture1->disconnectDevice();
        return;
    }
    // No device: said once, here, and the button stays up.
    if (m_capture1->deviceCount() <= 0) {
        m_dialogs.notice(this, Tfmconfig::noDeviceText());
        return;
    }
    // m_connecting drives the busy indicator until the first picture or a failure. A connection
    // the user asked for cancels any pending resume.
    m_connecting = true;
    m_resumeOnUse = false;
    m_animate->show();
    // Read before ensureConfig, which sets m_config.
    const bool creating = !m_config;
    Tfmconfig& config = ensureConfig(false);
    // The dialog's creation tried the device and told why it failed: once is enough.
    if (creating && config.connectFailed()) {
        m_connecting = false;
        return;
    }
    if (!m_capture1->connected()) {
        // currentIndex is -1 with an empty list, so the first device (0) is used then.
        const int chosen = std::max(0, config.Combo1()->currentIndex());
        try {
            m_capture1->connectDevice(chosen);
            // The choices below are applied to a device that runs; a busy one is told once, here.
            m_capture1->waitForConnection();
        } catch (const Error& e) {
            m_connecting = false;
            m_dialogs.error(
                this, withMessage(QStringLiteral("Não foi possível conectar a um dispositivo de captura."),
                                  e.message()));
            return;
        }
    }
    // Each choice is applied in its own try. A board that refuses one setting gets a notice, and
    // the remaining settings are still tried.
    try {
        config.VideoInputChange();
    } catch (const Error&) {
        m_dialogs.notice(this, QStringLiteral("Essa placa não suporta mudança de Entrada de Vídeo"));
    }
    try {
        config.ColorFormatComboChange();
    } catch (const Error&) {
        m_dialogs.notice(this, QStringLiteral("Essa placa não suporta mudança de Formato de Cor"));
    }
    try {
        config.ResolutionComboChange();
    } catch (const Error&) {
        m_dialogs.notice(this, QStringLiteral("Essa placa não suporta mudança de Resolção"));
    }
}

// Only a connected device is released, and only then is it marked to come back when the method is
// used again.
void BoardCapturePage::releaseDevice() {
    if (!m_capture1->connected())
        return;
    m_resumeOnUse = true;
    m_connecting = false;
    m_capture1->disconnectDevice();
}

// The flag is cleared first, so a failed resume is not retried. The connected check matters
// because sbCapturaConectarClick disconnects a connected device.
void BoardCapturePage::resumeDevice() {
    if (!m_resumeOnUse)
        return;
    m_resumeOnUse = false;
    if (!m_capture1->connected())
        sbCapturaConectarClick();
}

// Connecting ends when the device is disconnected or the first picture arrives.
void BoardCapturePage::updateState() {
    const bool connected = m_capture1->connected();
    if (!connected || m_capture1->hasPicture())
        m_connecting = false;
    {
        // Blocks toggled, which would otherwise rerun sbCapturaConectarClick and connect or
        // disconnect again.
        const QSignalBlocker block(m_connectButton);
        m_connectButton->setChecked(connected);
    }
    m_connectButton->setIcon(style()->standardIcon(connected ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
    m_animate->setVisible(m_connecting);
    // Capturing needs a picture and no capture already running in the controller.
    m_captureButton->setEnabled(m_capture1->hasPicture() && !m_controller.capturing());
}

void BoardCapturePage::Capture1DeviceStatus(int code, const QString& text) {
    // Status code 301 changes only the capture button's caption and leaves the status line as it
    // is.
    if (code == 301) {
        m_captureButton->setText(QStringLiteral("Capture Stream"));
        return;
    }
    m_status->setText(m_notice.isEmpty() ? text : text + QStringLiteral(" — ") + m_notice);
}

void BoardCapturePage::Capture1DeviceError(int, const QString& text) {
    m_status->setText(text);
    // A device that fails while connecting is a failed connection; later it is only a state. Who
    // waits for the connection tells the failure itself.
    if (m_connecting && !m_capture1->waitingForConnection()) {
        m_connecting = false;
        updateState();
        m_dialogs.error(
            this,
            withMessage(QStringLiteral("Não foi possível conectar a um dispositivo de captura."), text));
    }
}

// Runs on every show: it reloads the sequential count and refreshes the capture caption from the
// controller.
void BoardCapturePage::tsCapturaShow() {
    m_sequential.loadCount();
    m_captureButton->setText(m_controller.statusCaption());
}

void BoardCapturePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tsCapturaShow();
}

QWidget* BoardMethod::page() const {
    // The page of the operation pages that holds the capture page.
    return m_page.parentWidget() ? m_page.parentWidget() : &m_page;
}

// Shows the page, reconnects a device that releaseDevice let go, and always reports success.
bool BoardMethod::activate() {
    m_host.showPage(page());
    m_page.resumeDevice();
    return true;
}

bool BoardMethod::canCapture() const {
    return m_page.Capture1().hasPicture();
}

bool BoardMethod::captureForExam(const catalogue::HandBackFolder& handBack) {
    return captureToFile(handBack, handBack.capturedJpeg());
}

// Without a picture nothing is written and false is returned. Otherwise the bench calibration for
// this device's name and frame size becomes m_scale and the frame's scale, before the frame is
// captured into the file.
bool BoardMethod::captureToFile(const catalogue::HandBackFolder&, const QString& file) {
    CaptureControl& control = m_page.Capture1();
    if (!control.hasPicture())
        return false;
    control.setFrameFile(file);
    m_scale = m_bench.pixelsPerMm(control.deviceName(control.device()), control.currentFrame().size());
    control.setFramePixelsPerMm(m_scale);
    control.captureFrame();
    return true;
}

} // namespace sorvan::capture
