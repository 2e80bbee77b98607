#pragma once

#include "capture/capturemethod.h"
#include "catalogue/filing/fileintoexam.h"
#include "data/settings/velmosettings.h"

#include <QObject>
#include <memory>
#include <vector>

class QComboBox;
class QPushButton;

namespace sorvan {
class CameraSource;
class Dialogs;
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

private:
    std::unique_ptr<SequentialCapture> m_sequential;
    std::unique_ptr<CaptureController> m_controller;
    BoardCapturePage* m_boardPage = nullptr;
    MciCapturePage* m_mciPage = nullptr;
    std::unique_ptr<VideoCap> m_videoCap;
    std::unique_ptr<VideoMci> m_videoMci;
    ScannerPage* m_twainPage = nullptr;
    CameraProgramMethod* m_cameraProgram = nullptr;
    std::vector<std::unique_ptr<CaptureMethod>> m_methods;
};

} // namespace sorvan::capture
