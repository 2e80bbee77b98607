/*
 * Assembles the capture side of the window. It creates sequential capture and the controller that
 * shares it, and puts the board, video and scanner pages into the window's pages. It registers one
 * method object per method index with the controller. The controller holds raw method pointers,
 * while m_methods owns the methods for the life of this object.
 */
#include "capture/captura.h"

#include "capture/board/boardcapturepage.h"
#include "capture/capturecontroller.h"
#include "capture/handoff/cameraprogrammethod.h"
#include "capture/mcicapturepage.h"
#include "capture/scanner/scannerpage.h"
#include "capture/sequentialcapture.h"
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

namespace sorvan::capture {

namespace {

// Adding the widget to the page's layout makes the page its parent, so the window's page owns and
// frees it.
void preencher(QWidget* page, QWidget* conteudo) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(conteudo);
}

} // namespace

Captura::Captura(CaptureHost& host, Paginas paginas, std::unique_ptr<CameraSource> camera, Dialogs& dialogs,
                 data::VelmoSettings settings, data::UserStore store, const QString& programFolder,
                 QObject* parent)
    : QObject(parent) {
    // Created first because the controller keeps a reference to it. Declared before m_controller,
    // it is also destroyed after it.
    m_sequential = std::make_unique<SequentialCapture>(host, dialogs, std::move(store));
    m_controller = std::make_unique<CaptureController>(host, dialogs, settings, HandBackFolder(programFolder),
                                                       *m_sequential);

    m_paginaCaptura =
        new BoardCapturePage(std::move(camera), *m_controller, *m_sequential, settings, dialogs);
    preencher(paginas.tsCaptura, m_paginaCaptura);
    m_paginaCapMCI = new MciCapturePage(*m_controller, *m_sequential);
    preencher(paginas.tsCapMCI, m_paginaCapMCI);

    // setMethod keeps only the pointer; ownership moves into m_methods on the next line.
    auto placa = std::make_unique<BoardMethod>(*m_paginaCaptura, host);
    m_controller->setMethod(kBoardMethod, placa.get());
    m_methods.push_back(std::move(placa));
    // The video file and the video capture window share tsCapMCI.
    m_videoCap = std::make_unique<VideoCap>(createCameraSource(), dialogs);
    m_videoMci = std::make_unique<VideoMci>();
    m_methods.push_back(std::make_unique<VideoFileMethod>(*m_paginaCapMCI, host, *m_videoMci, *m_videoCap));
    m_controller->setMethod(kVideoFileMethod, m_methods.back().get());
    m_methods.push_back(
        std::make_unique<CaptureWindowMethod>(*m_paginaCapMCI, host, *m_videoMci, *m_videoCap));
    m_controller->setMethod(kCaptureWindowMethod, m_methods.back().get());
    m_paginaTwain = new ScannerPage(host, dialogs, programFolder);
    preencher(paginas.tsTwain, m_paginaTwain);
    auto scanner = std::make_unique<ScannerMethod>(paginas.tsTwain, *m_paginaTwain, host);
    m_controller->setMethod(kScannerMethod, scanner.get());
    m_methods.push_back(std::move(scanner));
    // m_programaCamera is a non-owning pointer kept for programaCamera(); m_methods owns the
    // object.
    auto programa = std::make_unique<CameraProgramMethod>(host, dialogs, programFolder);
    m_programaCamera = programa.get();
    m_controller->setMethod(kCameraProgramMethod, programa.get());
    m_methods.push_back(std::move(programa));
}

Captura::~Captura() = default;

void Captura::navegacaoAlterada() {
    // The caption is read from the controller at each call, so it follows the host's current exam
    // or folder context.
    m_paginaCaptura->buCapturaCapturar()->setText(m_controller->statusCaption());
}

void Captura::liberarDispositivos() {
    // The board device, the video capture and the video file are each released unconditionally, in
    // this order.
    m_paginaCaptura->Capture1().disconnectDevice();
    m_videoCap->DisconnectCapture();
    m_videoMci->CloseVideo();
}

} // namespace sorvan::capture
