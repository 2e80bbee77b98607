#pragma once

#include "camera/commandline.h"
#include "data/settings/benchsettings.h"

#include <QWidget>
#include <chrono>
#include <memory>

class QPushButton;
class QFrame;
class QLabel;

namespace sorvan {
class CameraButton;
class CameraSource;
class CameraView;
class CaptureKeyFilter;
class Dialogs;
class ShutterSound;
} // namespace sorvan

namespace sorvan::camera {

class ExamFiling;
class PreviewBox;

// The camera program's one window (`fmPrincipal`): the live camera view on the left, the preview
// of the last capture and four buttons on the right. "Capturar e sair" and "Capturar e continuar"
// capture the frame shown, write the hand-back files and then either file the capture into the exam
// (exam mode) or copy it to the target file of the command line (path mode, word 3 "DIARIO").
class TfmPrincipal : public QWidget {
    Q_OBJECT
public:
    // `arguments`: the command line, word 0 being the program. `programFolder`: the folder of the
    // executable, where the hand-back folder "Capturadas" lives.
    TfmPrincipal(const QStringList& arguments, std::unique_ptr<CameraSource> camera, ExamFiling& filing,
                 Dialogs& dialogs, const QString& programFolder, QWidget* parent = nullptr);
    ~TfmPrincipal() override;

    const QString& stNrExame() const { return m_line.stNrExame; }
    bool bogUsaVelmo() const { return m_line.bogUsaVelmo; }
    bool bogSorvan() const { return m_line.bogSorvan; }
    const QString& stgCaminhoImagem() const { return m_line.stgCaminhoImagem; }

    CameraView* cameraView() const { return m_camera; }
    // Hands-free capture: the user's capture key (and the camera's own button) run "Capturar e
    // continuar"; what could not be set up is said in the status line under the preview.
    CaptureKeyFilter* captureKey() const { return m_captureKey; }
    CameraButton* cameraButton() const { return m_cameraButton; }
    QLabel* statusLine() const { return m_status; }
    PreviewBox* previewBox() const { return m_preview; }

    // How long "Capturar e sair" shows the frozen frame and its preview before it goes on.
    void setExitPause(std::chrono::milliseconds pause) { m_exitPause = pause; }

    void bbCapturarClick();
    void bbSalvarClick();
    void bbAlterarCameraClick();
    void bbSairClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Captures, writes the hand-back files and delivers the capture. True when "Capturar e sair"
    // may end the program afterwards.
    bool captureAndDeliver(bool exitAfter);
    bool fileIntoExam(const QString& capturedJpeg);
    bool deliverToPath(const QString& capturedJpeg);
    void holdFrozenPicture();
    void playShutter();

    const CommandLine m_line;
    ExamFiling& m_filing;
    Dialogs& m_dialogs;
    const QString m_programFolder;
    data::BenchSettings m_bench; // the user's calibrations, capture key and sound
    std::chrono::milliseconds m_exitPause{1000};
    bool m_capturing = false;
    bool m_started = false;

    QFrame* m_panel1 = nullptr;
    QFrame* m_panel2 = nullptr;
    QFrame* m_panel3 = nullptr;
    CameraView* m_camera = nullptr;
    PreviewBox* m_preview = nullptr;
    QPushButton* m_bbCapturar = nullptr;
    QPushButton* m_bbSalvar = nullptr;
    QPushButton* m_bbAlterarCamera = nullptr;
    QPushButton* m_bbSair = nullptr;
    QLabel* m_status = nullptr;
    CaptureKeyFilter* m_captureKey = nullptr;
    CameraButton* m_cameraButton = nullptr;
    ShutterSound* m_shutterSound = nullptr;
};

} // namespace sorvan::camera
