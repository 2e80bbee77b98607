#include "capture/video/videomethods.h"

#include "capture/video/mcicapturepage.h"
#include "capture/video/videocap.h"
#include "capture/video/videomci.h"
#include "catalogue/filing/handbackfolder.h"
#include "platform/error.h"
#include "platform/jpeg/jpeg.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace sorvan::capture {

QWidget* VideoMethod::page() const {
    // The page of the operation pages that holds the capture page.
    return m_page.parentWidget() ? m_page.parentWidget() : &m_page;
}

bool VideoMethod::captureForExam(const catalogue::HandBackFolder& handBack) {
    if (!writeBitmap(handBack.grabJpeg()))
        return false;
    return handBack.moveToCapturedFolder(handBack.grabJpeg());
}

bool VideoMethod::captureToFile(const catalogue::HandBackFolder& handBack, const QString& file) {
    if (!writeBitmap(handBack.grabBitmap()))
        return false;
    QImageReader reader(handBack.grabBitmap());
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw Error(reader.errorString());
    const QString suffix = QFileInfo(file).suffix().toLower();
    const char* format = suffix == QLatin1String("png")                                      ? "PNG"
                         : suffix == QLatin1String("bmp")                                    ? "BMP"
                         : suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") ? "TIFF"
                                                                                             : "JPEG";
    if (const double scale = scaleOfCapture(); scale > 0 && qstrcmp(format, "JPEG") == 0) {
        // The scale goes where other programs read it (Qt's writer knows only dots per inch), at
        // the quality Qt's writer uses.
        JpegSettings settings = JpegSettings::withQuality(75);
        settings.dotsPerCentimetre = scale * 10;
        saveJpeg(picture, file, settings);
        return true;
    }
    writeWholeImage(picture, file, format);
    return true;
}

VideoFileMethod::VideoFileMethod(MciCapturePage& page, CaptureHost& host, VideoMci& mci, VideoCap& cap)
    : VideoMethod(page, host, mci, cap) {
    // Moving the track bar shows that frame: the one a capture takes.
    QObject::connect(page.VideoTBar(), &QSlider::valueChanged, &mci, &VideoMci::showFrame);
}

bool VideoFileMethod::activate() {
    m_cap.DisconnectCapture();
    QSlider* progressBar = m_page.VideoTBar();
    // Activated again while its video is shown, as after every capture: the frame the user chose
    // stays, so that a series of captures can be taken from one place in the video.
    if (m_mci.isOpen() && progressBar->isEnabled()) {
        m_host.showPage(page());
        return true;
    }
    m_page.sizeVideoArea(m_host.pagesHeight());
    m_mci.SetVideoPanel(m_page.VideoArea());
    m_mci.SetVideoFileName(QStringLiteral("VIDEO.AVI"));
    m_mci.SetStatusLabel(m_page.VideoLabel());
    const int frameCount = m_mci.VideoFrameCount();
    {
        const QSignalBlocker progressQuiet(progressBar); // the video shows its first frame by itself
        if (frameCount < 1) {
            progressBar->setEnabled(false);
        } else {
            progressBar->setVisible(true);
            progressBar->setEnabled(true);
            progressBar->setRange(0, frameCount - 1);
            progressBar->setValue(0);
        }
    }
    m_mci.OpenVideo();
    m_host.showPage(page());
    return true;
}

bool VideoFileMethod::canCapture() const {
    return !m_mci.shownFrame().isNull();
}

bool VideoFileMethod::writeBitmap(const QString& file) {
    const QImage frame = m_mci.shownFrame();
    if (frame.isNull())
        return false;
    writeWholeImage(frame, file, "BMP");
    return true;
}

CaptureWindowMethod::CaptureWindowMethod(MciCapturePage& page, CaptureHost& host, VideoMci& mci,
                                         VideoCap& cap, data::BenchSettings bench)
    : VideoMethod(page, host, mci, cap), m_bench(std::move(bench)) {
    QObject::connect(page.VideoFormatBtn(), &QPushButton::clicked, &cap, &VideoCap::ShowFormatDialog);
    QObject::connect(page.VideoSourceBtn(), &QPushButton::clicked, &cap, &VideoCap::ShowSourceDialog);
}

bool CaptureWindowMethod::activate() {
    m_mci.CloseVideo();
    m_cap.DisconnectCapture();
    m_page.sizeVideoArea(m_host.pagesHeight());
    m_page.VideoTBar()->hide(); // the live picture has no frames to choose
    m_cap.SetCaptureArea(m_page.VideoArea());
    m_cap.SetStatusLabel(m_page.VideoLabel());
    if (m_cap.ConnectCapture()) {
        m_cap.StartPreview();
        // A dialog the device does not offer stays disabled for the rest of the run.
        if (!m_cap.HasSourceDialog())
            m_page.VideoSourceBtn()->setEnabled(false);
        if (!m_cap.HasDisplayDialog())
            m_page.VideoDisplayBtn()->setEnabled(false);
        if (!m_cap.HasFormatDialog())
            m_page.VideoFormatBtn()->setEnabled(false);
    }
    m_host.showPage(page());
    return true;
}

bool CaptureWindowMethod::canCapture() const {
    return m_cap.hasPicture();
}

bool CaptureWindowMethod::writeBitmap(const QString& file) {
    m_cap.SetGrabFileName(file);
    m_scale = m_bench.pixelsPerMm(m_cap.deviceName(), m_cap.frameSize());
    const bool written = m_cap.GrabFrameToFile();
    m_cap.ResumePreview();
    return written && QFileInfo::exists(file);
}

} // namespace sorvan::capture
