#pragma once

#include "capture/metodocaptura.h"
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

class CapturaSequencial;
class ControleCaptura;
class PaginaCapMCI;
class PaginaCaptura;
class VideoCap;
class VideoMci;
class PaginaTwain;
class MetodoProgramaCamera;

// The capture side of the workstation, put together: the capture flow, sequential capture, the pages
// tsCaptura and tsCapMCI inside the main window's pages of those names, and one method object per
// list index. The main window wires its exam-page controls to controle().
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

    ControleCaptura& controle() const { return *m_controle; }
    CapturaSequencial& sequencial() const { return *m_sequencial; }
    PaginaCaptura& paginaCaptura() const { return *m_paginaCaptura; }
    PaginaCapMCI& paginaCapMCI() const { return *m_paginaCapMCI; }
    VideoCap& videoCap() const { return *m_videoCap; }
    VideoMci& videoMci() const { return *m_videoMci; }
    PaginaTwain& paginaTwain() const { return *m_paginaTwain; }
    MetodoProgramaCamera& programaCamera() const { return *m_programaCamera; }

    // The navigation pane changed between the exam and the file browser: the capture button says
    // where the next picture goes.
    void navegacaoAlterada();
    // The window closes: the capture devices are released.
    void liberarDispositivos();

private:
    std::unique_ptr<CapturaSequencial> m_sequencial;
    std::unique_ptr<ControleCaptura> m_controle;
    PaginaCaptura* m_paginaCaptura = nullptr;
    PaginaCapMCI* m_paginaCapMCI = nullptr;
    std::unique_ptr<VideoCap> m_videoCap;
    std::unique_ptr<VideoMci> m_videoMci;
    PaginaTwain* m_paginaTwain = nullptr;
    MetodoProgramaCamera* m_programaCamera = nullptr;
    std::vector<std::unique_ptr<MetodoCaptura>> m_metodos;
};

} // namespace sorvan::capture
