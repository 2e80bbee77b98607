#pragma once

#include "capture/capturemethod.h"
#include "catalogue/filing/fileintoexam.h"
#include "data/settings/velmosettings.h"

#include <QObject>
#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QPushButton;

namespace sorvan {
class CameraButton;
class CameraSource;
class Dialogs;
class ShutterSound;
} // namespace sorvan

namespace sorvan::capture {

class SequentialCapture;
class CaptureController;
class MciCapturePage;
class BoardCapturePage;
class VideoCap;
class VideoMci;
class ScannerPage;
class CameraProgramMethod;

// The capture side of the workstation, put together: the capture flow, sequential capture, the pages
// tsCaptura and tsCapMCI inside the main window's pages of those names, and one method object per
// list index. The main window wires its exam-page controls to controller().
class CaptureStation : public QObject {
    Q_OBJECT
public:
    struct Pages {
        QWidget* tsCaptura = nullptr;
        QWidget* tsCapMCI = nullptr;
        QWidget* tsTwain = nullptr;
    };

    // Every capture for the exam (the scanner's included) is filed through `fileIntoExam`.
    CaptureStation(CaptureHost& host, catalogue::FileIntoExam fileIntoExam, Pages pages,
                   std::unique_ptr<CameraSource> camera, Dialogs& dialogs, data::VelmoSettings settings,
                   data::UserStore store, const QString& programFolder, QObject* parent = nullptr);
    ~CaptureStation() override;

    CaptureController& controller() const { return *m_controller; }
    SequentialCapture& sequential() const { return *m_sequential; }
    BoardCapturePage& boardPage() const { return *m_boardPage; }
    MciCapturePage& mciPage() const { return *m_mciPage; }
    VideoCap& videoCap() const { return *m_videoCap; }
    VideoMci& videoMci() const { return *m_videoMci; }
    ScannerPage& scannerPage() const { return *m_twainPage; }
    CameraProgramMethod& cameraProgram() const { return *m_cameraProgram; }

    // The navigation pane changed between the exam and the file browser: the capture button says
    // where the next picture goes.
    void navigationChanged();
    // The sequential capture controls (on tsCaptura and tsCapMCI) belong to the exam: the main window
    // hides them while the navigation pane shows the file browser.
    void setSequentialControlsShown(bool shown);
    // The window closes: the capture devices are released.
    void releaseDevices();

    // The capture devices of the machine as the capture pages list them, and the one connected now
    // (method 1's, else method 3's; empty for none): what a ruler calibration is kept for.
    QStringList deviceNames() const;
    QString deviceInUse() const;
    // The capture button of the capture page shown now ("Capturar" of tsCaptura or of tsCapMCI), null
    // on any other page: what the capture key and the camera's own button press.
    QAbstractButton* captureButtonShown() const;
    // "Tecla de captura...": chooses the capture key and the shutter sound, stored per user.
    void chooseCaptureKey();

signals:
    // The capture key was chosen anew (its stored text, empty for none).
    void captureKeyChanged(const QString& keyText);
    // The snapshot button of the camera in use was pressed.
    void cameraButtonPressed();

private:
    // The camera in use changed: its snapshot button is watched.
    void watchCameraButton();

    CaptureHost& m_host;
    Dialogs& m_dialogs;
    data::UserStore m_store;
    std::unique_ptr<SequentialCapture> m_sequential;
    std::unique_ptr<CaptureController> m_controller;
    BoardCapturePage* m_boardPage = nullptr;
    MciCapturePage* m_mciPage = nullptr;
    std::unique_ptr<VideoCap> m_videoCap;
    std::unique_ptr<VideoMci> m_videoMci;
    ScannerPage* m_twainPage = nullptr;
    CameraProgramMethod* m_cameraProgram = nullptr;
    std::vector<std::unique_ptr<CaptureMethod>> m_methods;
    CameraButton* m_cameraButton = nullptr;
    ShutterSound* m_shutterSound = nullptr;
};

} // namespace sorvan::capture
