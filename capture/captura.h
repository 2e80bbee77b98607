#pragma once

#include "capture/capturemethod.h"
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
class Captura : public QObject {
    Q_OBJECT
public:
    struct Paginas {
        QWidget* tsCaptura = nullptr;
        QWidget* tsCapMCI = nullptr;
        QWidget* tsTwain = nullptr;
    };

    Captura(CaptureHost& host, Paginas paginas, std::unique_ptr<CameraSource> camera, Dialogs& dialogs,
            data::VelmoSettings settings, data::UserStore store, const QString& programFolder,
            QObject* parent = nullptr);
    ~Captura() override;

    CaptureController& controller() const { return *m_controller; }
    SequentialCapture& sequential() const { return *m_sequential; }
    BoardCapturePage& paginaCaptura() const { return *m_paginaCaptura; }
    MciCapturePage& paginaCapMCI() const { return *m_paginaCapMCI; }
    VideoCap& videoCap() const { return *m_videoCap; }
    VideoMci& videoMci() const { return *m_videoMci; }
    ScannerPage& paginaTwain() const { return *m_paginaTwain; }
    CameraProgramMethod& programaCamera() const { return *m_programaCamera; }

    // The navigation pane changed between the exam and the file browser: the capture button says
    // where the next picture goes.
    void navegacaoAlterada();
    // The window closes: the capture devices are released.
    void liberarDispositivos();

private:
    std::unique_ptr<SequentialCapture> m_sequential;
    std::unique_ptr<CaptureController> m_controller;
    BoardCapturePage* m_paginaCaptura = nullptr;
    MciCapturePage* m_paginaCapMCI = nullptr;
    std::unique_ptr<VideoCap> m_videoCap;
    std::unique_ptr<VideoMci> m_videoMci;
    ScannerPage* m_paginaTwain = nullptr;
    CameraProgramMethod* m_programaCamera = nullptr;
    std::vector<std::unique_ptr<CaptureMethod>> m_methods;
};

} // namespace sorvan::capture
