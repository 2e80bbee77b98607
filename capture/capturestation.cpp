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

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace sorvan::capture {

namespace {

void fill(QWidget* page, QWidget* content) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// A method that opens a camera of the machine. A station usually has one webcam, and a V4L2 device
// streams to one holder: before the method opens it, the other methods of this window let theirs go.
class CameraHoldingMethod final : public CaptureMethod {
public:
    CameraHoldingMethod(std::unique_ptr<CaptureMethod> method, std::function<void()> releaseOthers)
        : m_method(std::move(method)), m_releaseOthers(std::move(releaseOthers)) {}

    QWidget* page() const override { return m_method->page(); }
    bool activate() override {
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

private:
    std::unique_ptr<CaptureMethod> m_method;
    std::function<void()> m_releaseOthers;
};

} // namespace

CaptureStation::CaptureStation(CaptureHost& host, catalogue::FileIntoExam fileIntoExam, Pages pages,
                               std::unique_ptr<CameraSource> camera, Dialogs& dialogs,
                               data::VelmoSettings settings, data::UserStore store,
                               const QString& programFolder, QObject* parent)
    : QObject(parent) {
    m_sequential = std::make_unique<SequentialCapture>(host, dialogs, std::move(store));
    m_controller = std::make_unique<CaptureController>(
        host, fileIntoExam, dialogs, settings, catalogue::HandBackFolder(programFolder), *m_sequential);

    m_boardPage = new BoardCapturePage(std::move(camera), *m_controller, *m_sequential, settings, dialogs);
    fill(pages.tsCaptura, m_boardPage);
    m_mciPage = new MciCapturePage(*m_controller, *m_sequential);
    fill(pages.tsCapMCI, m_mciPage);

    // Method 1 and method 3 have a camera source each; the one that is used holds the camera.
    m_methods.push_back(std::make_unique<CameraHoldingMethod>(
        std::make_unique<BoardMethod>(*m_boardPage, host), [this] { m_videoCap->DisconnectCapture(); }));
    m_controller->setMethod(kBoardMethod, m_methods.back().get());
    // The video file and the video capture window share tsCapMCI.
    m_videoCap = std::make_unique<VideoCap>(createCameraSource(), dialogs);
    m_videoMci = std::make_unique<VideoMci>(programFolder);
    connect(m_videoCap.get(), &VideoCap::statusChanged, m_mciPage, &MciCapturePage::setStatusText);
    connect(m_videoMci.get(), &VideoMci::statusChanged, m_mciPage, &MciCapturePage::setStatusText);
    m_methods.push_back(std::make_unique<VideoFileMethod>(*m_mciPage, host, *m_videoMci, *m_videoCap));
    m_controller->setMethod(kVideoFileMethod, m_methods.back().get());
    m_methods.push_back(std::make_unique<CameraHoldingMethod>(
        std::make_unique<CaptureWindowMethod>(*m_mciPage, host, *m_videoMci, *m_videoCap),
        [this] { m_boardPage->releaseDevice(); }));
    m_controller->setMethod(kCaptureWindowMethod, m_methods.back().get());
    m_twainPage = new ScannerPage(host, std::move(fileIntoExam), dialogs, programFolder);
    fill(pages.tsTwain, m_twainPage);
    auto scanner = std::make_unique<ScannerMethod>(pages.tsTwain, *m_twainPage, host);
    m_controller->setMethod(kScannerMethod, scanner.get());
    m_methods.push_back(std::move(scanner));
    auto program = std::make_unique<CameraProgramMethod>(host, dialogs, programFolder);
    m_cameraProgram = program.get();
    // The camera program opens the camera itself: the window lets go of it first. Afterwards the
    // method that had it connects it again when it is used (method 3 connects at every activation).
    program->setBeforeStart([this] {
        m_boardPage->releaseDevice();
        m_videoCap->DisconnectCapture();
    });
    m_controller->setMethod(kCameraProgramMethod, program.get());
    m_methods.push_back(std::move(program));
}

CaptureStation::~CaptureStation() = default;

void CaptureStation::setSequentialControlsShown(bool shown) {
    m_sequential->setControlsShown(shown);
}

void CaptureStation::navigationChanged() {
    m_boardPage->buCapturaCapturar()->setText(m_controller->statusCaption());
}

void CaptureStation::releaseDevices() {
    m_boardPage->Capture1().disconnectDevice();
    m_videoCap->DisconnectCapture();
    m_videoMci->CloseVideo();
}

} // namespace sorvan::capture
