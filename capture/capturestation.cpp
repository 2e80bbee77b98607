/*
 * Assembles the capture side of the window. It creates sequential capture and the controller,
 * embeds the board and MCI pages in the host's page widgets, and registers one method object per
 * list index with the controller, while m_methods owns the objects. The two camera methods are
 * wrapped so that activating one first releases the other's device, and the camera program
 * releases both before it starts. It also wires up the capture key dialog, the camera's snapshot
 * button, which follows whichever camera is connected, and the shutter sound played after each
 * kept picture.
 */
#include "capture/capturestation.h"

#include "capture/board/boardcapturepage.h"
#include "capture/capturecontroller.h"
#include "capture/handoff/cameraprogrammethod.h"
#include "capture/scanner/scannerpage.h"
#include "capture/sequentialcapture.h"
#include "capture/video/mcicapturepage.h"
#include "capture/video/videocap.h"
#include "capture/video/videomci.h"
#include "capture/video/videomethods.h"
#include "platform/camera/camerasource.h"
#include "platform/camera/capturecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/camerabutton.h"
#include "platform/input/capturekey.h"
#include "platform/media/shuttersound.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace sorvan::capture {

namespace {

// Gives `page` a margin-free layout holding only `content`. The layout reparents `content` into
// `page`, so the host's page widget owns the embedded page and sizes it to fill itself.
void fill(QWidget* page, QWidget* content) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// A method that opens a camera of the machine. A station usually has one webcam, and a V4L2 device
// streams to one holder: before the method opens it, the other methods of this window let theirs go.
class CameraHoldingMethod final : public CaptureMethod {
public:
    // Every call is forwarded to the wrapped method. Only activate() adds a step: it runs
    // releaseOthers first, so the device is free when the inner method opens it.
    CameraHoldingMethod(std::unique_ptr<CaptureMethod> method, std::function<void()> releaseOthers)
        : m_method(std::move(method)), m_releaseOthers(std::move(releaseOthers)) {}

    QWidget* page() const override { return m_method->page(); }
    bool activate() override {
        // The release runs even when the inner activation then refuses, so the other method's
        // device stays released in that case.
        m_releaseOthers();
        return m_method->activate();
    }
    bool captureForExam(const catalogue::HandBackFolder& handBack) override {
        return m_method->captureForExam(handBack);
    }
    bool captureToFile(const catalogue::HandBackFolder& handBack, const QString& file) override {
        return m_method->captureToFile(handBack, file);
    }
    bool canCapture() const override { return m_method->canCapture(); }
    double capturedPixelsPerMm() const override { return m_method->capturedPixelsPerMm(); }

private:
    std::unique_ptr<CaptureMethod> m_method;
    std::function<void()> m_releaseOthers;
};

} // namespace

CaptureStation::CaptureStation(CaptureHost& host, catalogue::FileIntoExam fileIntoExam, Pages pages,
                               std::unique_ptr<CameraSource> camera, Dialogs& dialogs,
                               data::VelmoSettings settings, data::UserStore store,
                               const QString& programFolder, QObject* parent)
    : QObject(parent), m_host(host), m_dialogs(dialogs), m_store(store) {
    // Created first because the controller and both camera pages take a reference to it.
    m_sequential = std::make_unique<SequentialCapture>(host, dialogs, store);
    m_controller = std::make_unique<CaptureController>(
        host, fileIntoExam, dialogs, settings, catalogue::HandBackFolder(programFolder), *m_sequential);

    // The pages are held as raw pointers; after fill() they belong to the host's page widgets.
    m_boardPage = new BoardCapturePage(std::move(camera), *m_controller, *m_sequential, settings, dialogs);
    fill(pages.tsCaptura, m_boardPage);
    m_mciPage = new MciCapturePage(*m_controller, *m_sequential);
    fill(pages.tsCapMCI, m_mciPage);

    // Method 1 and method 3 have a camera source each; the one that is used holds the camera.
    m_methods.push_back(std::make_unique<CameraHoldingMethod>(
        std::make_unique<BoardMethod>(*m_boardPage, host, data::BenchSettings(store)),
        [this] { m_videoCap->DisconnectCapture(); }));
    // The release lambda above uses m_videoCap, which is created only below. This works because
    // the lambda runs only when the method is activated, after the constructor has finished.
    m_controller->setMethod(kBoardMethod, m_methods.back().get());
    // The video file and the video capture window share tsCapMCI.
    m_videoCap = std::make_unique<VideoCap>(createCameraSource(), dialogs);
    m_videoMci = std::make_unique<VideoMci>(programFolder);
    // Both video objects write to the single status text of tsCapMCI, so whichever reported last
    // is shown.
    connect(m_videoCap.get(), &VideoCap::statusChanged, m_mciPage, &MciCapturePage::setStatusText);
    connect(m_videoMci.get(), &VideoMci::statusChanged, m_mciPage, &MciCapturePage::setStatusText);
    // Registered unwrapped, so activating the video file method releases neither camera.
    m_methods.push_back(std::make_unique<VideoFileMethod>(*m_mciPage, host, *m_videoMci, *m_videoCap));
    m_controller->setMethod(kVideoFileMethod, m_methods.back().get());
    m_methods.push_back(std::make_unique<CameraHoldingMethod>(
        std::make_unique<CaptureWindowMethod>(*m_mciPage, host, *m_videoMci, *m_videoCap,
                                              data::BenchSettings(store)),
        [this] { m_boardPage->releaseDevice(); }));
    m_controller->setMethod(kCaptureWindowMethod, m_methods.back().get());
    // fileIntoExam is moved here, after the controller has taken its copy; moving it earlier would
    // hand the controller an emptied value.
    m_twainPage = new ScannerPage(host, std::move(fileIntoExam), dialogs, programFolder);
    fill(pages.tsTwain, m_twainPage);
    auto scanner = std::make_unique<ScannerMethod>(pages.tsTwain, *m_twainPage, host);
    // The raw pointer is registered before the unique_ptr moves into m_methods; moving the
    // unique_ptr does not move the object, so the pointer stays valid.
    m_controller->setMethod(kScannerMethod, scanner.get());
    m_methods.push_back(std::move(scanner));
    auto program = std::make_unique<CameraProgramMethod>(host, dialogs, programFolder);
    // Kept for cameraProgram(); m_methods owns the object.
    m_cameraProgram = program.get();
    // The camera program opens the camera itself: the window lets go of it first. Afterwards the
    // method that had it connects it again when it is used (method 3 connects at every activation).
    program->setBeforeStart([this] {
        m_boardPage->releaseDevice();
        m_videoCap->DisconnectCapture();
    });
    m_controller->setMethod(kCameraProgramMethod, program.get());
    m_methods.push_back(std::move(program));

    // Hands-free capture: the key is chosen on either camera page; the camera's own button captures
    // like the key; a sound follows each capture kept, unless the user switched it off.
    connect(m_boardPage->captureKeyButton(), &QPushButton::clicked, this, &CaptureStation::chooseCaptureKey);
    connect(m_mciPage->captureKeyButton(), &QPushButton::clicked, this, &CaptureStation::chooseCaptureKey);
    m_cameraButton = new CameraButton(cameraButtonNode, evdevOpener(), this);
    connect(m_cameraButton, &CameraButton::pressed, this, &CaptureStation::cameraButtonPressed);
    // When the snapshot button cannot be used, the message is shown on both camera pages.
    connect(m_cameraButton, &CameraButton::unavailable, this, [this](const QString& message) {
        m_boardPage->setStatusNotice(message);
        m_mciPage->setStatusText(message);
    });
    // Re-evaluated whenever the board control's state or the video capture's picture changes, so
    // the watched node follows the camera that is connected now.
    connect(&m_boardPage->Capture1(), &CaptureControl::stateChanged, this,
            &CaptureStation::watchCameraButton);
    connect(m_videoCap.get(), &VideoCap::pictureChanged, this, &CaptureStation::watchCameraButton);
    // The setting is read for each kept picture, so a change made in chooseCaptureKey applies to
    // the next capture. The player is created lazily, with the station as parent, on the first
    // picture kept while the sound is on.
    connect(m_controller.get(), &CaptureController::pictureKept, this, [this] {
        if (!data::BenchSettings(m_store).shutterSound())
            return;
        if (!m_shutterSound)
            m_shutterSound = ShutterSound::create(this);
        m_shutterSound->play();
    });
}

// Descriptions come in the order in which the board control's camera source enumerates its
// devices.
QStringList CaptureStation::deviceNames() const {
    QStringList names;
    for (const CameraDeviceInfo& device : m_boardPage->Capture1().source().devices())
        names << device.description;
    return names;
}

// A connected board device takes precedence; otherwise the video capture's device name is
// returned.
QString CaptureStation::deviceInUse() const {
    const CaptureControl& board = m_boardPage->Capture1();
    if (board.connected())
        return board.deviceName(board.device());
    return m_videoCap->deviceName();
}

// Matches the host's current page against the pages of methods 1 and 3; either may be unset, hence
// the null checks.
QAbstractButton* CaptureStation::captureButtonShown() const {
    QWidget* page = m_host.currentPage();
    if (!page)
        return nullptr;
    if (CaptureMethod* board = m_controller->method(kBoardMethod); board && board->page() == page)
        return m_boardPage->buCapturaCapturar();
    if (CaptureMethod* window = m_controller->method(kCaptureWindowMethod); window && window->page() == page)
        return m_mciPage->JvXPButton15();
    return nullptr;
}

void CaptureStation::chooseCaptureKey() {
    // The stored key and sound are the dialog's starting values; a cancelled dialog changes
    // nothing.
    data::BenchSettings bench(m_store);
    CaptureKeyDialog dialog(bench.captureKey(), bench.shutterSound(), m_host.ownerWindow());
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return;
    // With ||, a failure to store the key skips storing the sound. If the key is stored but the
    // sound is not, the key stays changed but no signal is emitted.
    if (!bench.setCaptureKey(dialog.keyText()) || !bench.setShutterSound(dialog.shutterSound())) {
        m_dialogs.error(
            m_host.ownerWindow(),
            QStringLiteral("Não foi possível gravar a tecla de captura nas preferências do usuário "
                           "(%1).")
                .arg(m_store.location()));
        return;
    }
    emit captureKeyChanged(dialog.keyText());
}

void CaptureStation::watchCameraButton() {
    // The device node of the camera that shows a picture now: method 1's, else method 3's.
    const CaptureControl& board = m_boardPage->Capture1();
    QString node;
    // connectedDriver() below zero means no video capture device is connected; the node then stays
    // empty.
    if (board.connected())
        node = board.source().devices().value(board.device()).id;
    else if (m_videoCap->connectedDriver() >= 0)
        node = m_videoCap->source().devices().value(m_videoCap->connectedDriver()).id;
    m_cameraButton->watch(node);
}

// Defaulted here, where the types held by unique_ptr are complete.
CaptureStation::~CaptureStation() = default;

void CaptureStation::setSequentialControlsShown(bool shown) {
    m_sequential->setControlsShown(shown);
}

void CaptureStation::navigationChanged() {
    // The caption is recomputed by the controller, so the button shows where the next picture
    // goes.
    m_boardPage->buCapturaCapturar()->setText(m_controller->statusCaption());
}

// All three devices are released whichever method is active.
void CaptureStation::releaseDevices() {
    m_boardPage->Capture1().disconnectDevice();
    m_videoCap->DisconnectCapture();
    m_videoMci->CloseVideo();
}

} // namespace sorvan::capture
