#pragma once

#include "capture/capturemethod.h"
#include "data/settings/benchsettings.h"
#include "data/settings/velmosettings.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace sorvan {
class CameraSource;
class CaptureControl;
class Dialogs;
} // namespace sorvan

namespace sorvan::capture {

class SequentialCapture;
class CaptureController;
class Tfmconfig;

// The page tsCaptura of the first capture method: the capture control's live picture at the size of
// the video frame (scrolling when larger than the page), the capture button, the sequential
// controls, "Conectar" and "Opções", and the status line LblStatus.
//
// "Capturar" is usable only while a device is connected and shows a picture, and not while a capture
// is being filed. The device stays connected when another page is shown; it is released by
// "Conectar", when the page is destroyed (the program ends), and while another holder needs it
// (releaseDevice()); the method connects it again when it is used next.
class BoardCapturePage : public QWidget {
    Q_OBJECT
public:
    BoardCapturePage(std::unique_ptr<CameraSource> source, CaptureController& controller,
                     SequentialCapture& sequential, data::VelmoSettings settings, Dialogs& dialogs,
                     QWidget* parent = nullptr);
    ~BoardCapturePage() override;

    CaptureControl& Capture1() const { return *m_capture1; }
    // The settings dialog, once "Opções" or "Conectar" created it.
    Tfmconfig* fmconfig() const;

    // "Conectar": connects the device chosen in the settings dialog, or disconnects.
    void sbCapturaConectarClick();
    // "Opções": the settings dialog, created on first need.
    void JvXPButton13Click();
    // tsCapturaShow: the stored sequential count and the capture button's caption.
    void tsCapturaShow();
    // Another holder is about to open the camera (the camera program, another method of this
    // window): a connected device is let go, to be connected again by resumeDevice().
    void releaseDevice();
    // Connects again, as "Conectar" does, the device releaseDevice() let go; nothing otherwise.
    void resumeDevice();

    QPushButton* buCapturaCapturar() const { return m_captureButton; }
    QToolButton* sbCapturaConectar() const { return m_connectButton; }
    QLabel* LblStatus() const { return m_status; }
    // "Tecla de captura...": the hands-free capture key and the shutter sound (the station's).
    QPushButton* captureKeyButton() const { return m_captureKeyButton; }
    // A notice that stays after the status texts of the device (the camera's button that cannot be
    // read), empty for none.
    void setStatusNotice(const QString& notice);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tfmconfig& ensureConfig(bool warnWithoutDevice);
    void updateState();
    void Capture1DeviceStatus(int code, const QString& text);
    void Capture1DeviceError(int code, const QString& text);

    CaptureController& m_controller;
    SequentialCapture& m_sequential;
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    CaptureControl* m_capture1 = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_captureButton = nullptr;
    QCheckBox* m_capAuto = nullptr;
    QSpinBox* m_countSpin = nullptr;
    QToolButton* m_connectButton = nullptr;
    QProgressBar* m_animate = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_captureKeyButton = nullptr;
    QLabel* m_status = nullptr;
    // Owned by this page; parented to the window so that it is a dialog of the window.
    QPointer<Tfmconfig> m_config;
    bool m_connecting = false;  // between "Conectar" and the first picture
    bool m_resumeOnUse = false; // released for another holder while connected
    QString m_notice;           // a note kept beside the status until the next connection
};

// "Método 1": the capture board of tsCaptura. The frame shown goes to the hand-back file as JPEG,
// or to the chosen file in the folder context.
class BoardMethod final : public CaptureMethod {
public:
    // Captures carry the scale of `bench`'s calibration for the connected device at its resolution.
    BoardMethod(BoardCapturePage& page, CaptureHost& host, data::BenchSettings bench)
        : m_page(page), m_host(host), m_bench(std::move(bench)) {}

    QWidget* page() const override;
    bool activate() override;
    bool captureForExam(const catalogue::HandBackFolder& handBack) override;
    bool captureToFile(const catalogue::HandBackFolder& handBack, const QString& file) override;
    bool canCapture() const override;
    double capturedPixelsPerMm() const override { return m_scale; }

private:
    BoardCapturePage& m_page;
    CaptureHost& m_host;
    data::BenchSettings m_bench;
    double m_scale = 0;
};

} // namespace sorvan::capture
