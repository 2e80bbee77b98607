/*
 * Implements the two capture methods that share the MCI capture page: one captures the paused
 * frame of a video file, chosen with the track bar, and the other a frame from a live capture
 * device. The shared MetodoVideo paths call the subclass's gravarBitmap to write the picture. They
 * then either hand the grab file to the captured folder or re-encode it into the requested file
 * according to its extension. Each activate() sizes the video area, routes its video unit to the
 * page's area and hidden label, and shows the page. The file method first disconnects the live
 * device, and the window method first closes the video file, so only one unit holds the area.
 */
#include "capture/video/metodosvideo.h"

#include "capture/handbackfolder.h"
#include "capture/mcicapturepage.h"
#include "capture/video/videocap.h"
#include "capture/video/videomci.h"
#include "platform/error.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace sorvan::capture {

QWidget* MetodoVideo::page() const {
    // The page of the operation pages that holds the capture page.
    return m_pagina.parentWidget() ? m_pagina.parentWidget() : &m_pagina;
}

// Writes the picture under the hand-back folder's JPEG grab name through the method's own
// gravarBitmap, then passes that same name to moveToCapturedFolder; false as soon as either step
// fails.
bool MetodoVideo::captureForExam(const HandBackFolder& handBack) {
    if (!gravarBitmap(handBack.grabJpeg()))
        return false;
    return handBack.moveToCapturedFolder(handBack.grabJpeg());
}

bool MetodoVideo::captureToFile(const HandBackFolder& handBack, const QString& arquivo) {
    if (!gravarBitmap(handBack.grabBitmap()))
        return false;
    // The grab is read back by content, not by extension, since gravarBitmap writes bitmap data
    // whatever the name.
    QImageReader reader(handBack.grabBitmap());
    reader.setDecideFormatFromContent(true);
    const QImage imagem = reader.read();
    // An unreadable grab is an error carrying the reader's reason, not a false return.
    if (imagem.isNull())
        throw Error(reader.errorString());
    // Case is ignored and unknown suffixes fall through to JPEG: "foto.TIFF" gives "tiff" and so
    // "TIFF", while "foto.gif" or a name with no suffix gives "JPEG".
    const QString sufixo = QFileInfo(arquivo).suffix().toLower();
    const char* formato = sufixo == QLatin1String("png")                                      ? "PNG"
                          : sufixo == QLatin1String("bmp")                                    ? "BMP"
                          : sufixo == QLatin1String("tif") || sufixo == QLatin1String("tiff") ? "TIFF"
                                                                                              : "JPEG";
    gravarImagemInteira(imagem, arquivo, formato);
    return true;
}

MetodoVideoArquivo::MetodoVideoArquivo(MciCapturePage& page, CaptureHost& host, VideoMci& mci, VideoCap& cap)
    : MetodoVideo(page, host), m_mci(mci), m_cap(cap) {
    // Moving the track bar shows that frame: the one a capture takes.
    QObject::connect(page.VideoTBar(), &QSlider::valueChanged, &mci, &VideoMci::mostrarQuadro);
}

bool MetodoVideoArquivo::activate() {
    // Removes a live window from the other method before the video takes the same area.
    m_cap.DisconnectCapture();
    m_pagina.sizeVideoArea(m_host.pagesHeight());
    m_mci.SetVideoPanel(m_pagina.VideoArea());
    m_mci.SetVideoFileName(QStringLiteral("VIDEO.AVI"));
    m_mci.SetStatusLabel(m_pagina.VideoLabel());
    // VideoFrameCount can be -1 or 0, and both disable the bar; a 120-frame file gives the range 0
    // to 119.
    const int quadros = m_mci.VideoFrameCount();
    QSlider* barra = m_pagina.VideoTBar();
    {
        const QSignalBlocker semQuadro(barra); // the video shows its first frame by itself
        if (quadros < 1) {
            barra->setEnabled(false);
        } else {
            // The bar is shown again because the capture window method hides it.
            barra->setVisible(true);
            barra->setEnabled(true);
            barra->setRange(0, quadros - 1);
            barra->setValue(0);
        }
    }
    // The video opens only after the bar is set up, so the blocked setValue(0) never asks for a
    // frame before a video exists.
    m_mci.OpenVideo();
    m_host.showPage(page());
    return true;
}

bool MetodoVideoArquivo::canCapture() const {
    return !m_mci.quadroMostrado().isNull();
}

bool MetodoVideoArquivo::gravarBitmap(const QString& arquivo) {
    const QImage quadro = m_mci.quadroMostrado();
    if (quadro.isNull())
        return false;
    gravarImagemInteira(quadro, arquivo, "BMP");
    return true;
}

MetodoJanelaCaptura::MetodoJanelaCaptura(MciCapturePage& page, CaptureHost& host, VideoMci& mci,
                                         VideoCap& cap)
    : MetodoVideo(page, host), m_mci(mci), m_cap(cap) {
    QObject::connect(page.VideoFormatBtn(), &QPushButton::clicked, &cap, &VideoCap::ShowFormatDialog);
    QObject::connect(page.VideoSourceBtn(), &QPushButton::clicked, &cap, &VideoCap::ShowSourceDialog);
}

bool MetodoJanelaCaptura::activate() {
    m_mci.CloseVideo();
    m_cap.DisconnectCapture();
    m_pagina.sizeVideoArea(m_host.pagesHeight());
    m_pagina.VideoTBar()->hide(); // the live picture has no frames to choose
    m_cap.SetCaptureArea(m_pagina.VideoArea());
    m_cap.SetStatusLabel(m_pagina.VideoLabel());
    // ConnectCapture is also true when no device accepted; m_driver is then -1, every Has*Dialog
    // answers true, and no button gets disabled.
    if (m_cap.ConnectCapture()) {
        m_cap.StartPreview();
        // A dialog the device does not offer stays disabled for the rest of the run.
        if (!m_cap.HasSourceDialog())
            m_pagina.VideoSourceBtn()->setEnabled(false);
        if (!m_cap.HasDisplayDialog())
            m_pagina.VideoDisplayBtn()->setEnabled(false);
        if (!m_cap.HasFormatDialog())
            m_pagina.VideoFormatBtn()->setEnabled(false);
    }
    m_host.showPage(page());
    return true;
}

bool MetodoJanelaCaptura::canCapture() const {
    return m_cap.hasPicture();
}

// Sets the grab name first, since GrabFrameToFile writes to whatever name was last set.
bool MetodoJanelaCaptura::gravarBitmap(const QString& arquivo) {
    m_cap.SetGrabFileName(arquivo);
    const bool gravou = m_cap.GrabFrameToFile();
    // The preview resumes whether or not the grab succeeded, replacing the frozen still.
    m_cap.ResumePreview();
    // Success needs both the grab's true result and the file actually existing afterwards.
    return gravou && QFileInfo::exists(arquivo);
}

} // namespace sorvan::capture
