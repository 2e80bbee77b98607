#pragma once

#include "capture/capturemethod.h"
#include "data/settings/benchsettings.h"

#include <QImage>

namespace sorvan::capture {

class MciCapturePage;
class VideoCap;
class VideoMci;

// What methods 2 and 3 share on the page tsCapMCI: the page, the video file and the capture window
// (each method closes the other's), and the hand-back path of a grab. In
// the exam context the picture is written as a bitmap to the hand-back folder's "captura.jpg" and
// moved into "Capturadas" (filing decodes by content); in the folder context it is written to
// "captura.bmp" and converted to the chosen file, in the format its extension names.
class VideoMethod : public CaptureMethod {
public:
    QWidget* page() const override;
    bool captureForExam(const catalogue::HandBackFolder& handBack) override;
    bool captureToFile(const catalogue::HandBackFolder& handBack, const QString& file) override;

protected:
    VideoMethod(MciCapturePage& page, CaptureHost& host, VideoMci& mci, VideoCap& cap)
        : m_page(page), m_host(host), m_mci(mci), m_cap(cap) {}
    // Writes the picture to `file` as a bitmap; false when there is none. Throws sorvan::Error.
    virtual bool writeBitmap(const QString& file) = 0;
    // The scale of the picture just written (see capturedPixelsPerMm); 0 when none.
    virtual double scaleOfCapture() const { return 0; }

    MciCapturePage& m_page;
    CaptureHost& m_host;
    VideoMci& m_mci;
    VideoCap& m_cap;
};

// "Método 2": the video file "VIDEO.AVI"; the track bar chooses the frame shown, which is the one
// captured. The choice outlasts the captures: only a video opened anew starts on its first frame.
class VideoFileMethod final : public VideoMethod {
public:
    VideoFileMethod(MciCapturePage& page, CaptureHost& host, VideoMci& mci, VideoCap& cap);
    bool activate() override;
    bool canCapture() const override;

private:
    bool writeBitmap(const QString& file) override;
};

// "Método 3": the video capture window with the live picture of the first device that accepts.
// Its captures carry the scale of `bench`'s calibration for the connected device at its resolution.
class CaptureWindowMethod final : public VideoMethod {
public:
    CaptureWindowMethod(MciCapturePage& page, CaptureHost& host, VideoMci& mci, VideoCap& cap,
                        data::BenchSettings bench);
    bool activate() override;
    bool canCapture() const override;
    double capturedPixelsPerMm() const override { return m_scale; }

private:
    bool writeBitmap(const QString& file) override;
    double scaleOfCapture() const override { return m_scale; }

    data::BenchSettings m_bench;
    double m_scale = 0;
};

} // namespace sorvan::capture
