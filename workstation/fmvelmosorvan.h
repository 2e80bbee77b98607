#pragma once

#include "catalogue/filing/fileintoexam.h"
#include "data/settings/velmosettings.h"
#include "workstation/commandline.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
namespace catalogue {
class DicomArchive;
class ThumbnailLoader;
class ExamCatalogue;
class ExamSession;
class ImageEditorService;
class ImageInsertion;
class SelectedImagePanel;
class ThumbnailStrip;
} // namespace catalogue
namespace editing {
class FilePages;
class EditingPage;
} // namespace editing
namespace capture {
class CaptureStation;
}
} // namespace sorvan

namespace sorvan::workstation {

class ExamControl;
class ExamPage;
class Startup;
class CaptureHostWindow;
class FileBrowserFolder;
class ExamImageEditor;

// Sorvan's main window: the exam page on the left, the operation pages (editing, capture,
// templates, colour grid, video, scanner) on the right above the thumbnail strip. It is a
// composition: each page is its own widget, and the window keeps only the open exam (the data
// module and its header row), the product variant and the selected catalogue entry.
class TfmVelmoSorvan : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` without the program's name; `programFolder` holds Velmo.ini.
    TfmVelmoSorvan(const QStringList& arguments, const QString& programFolder, Dialogs& dialogs,
                   QWidget* parent = nullptr);
    ~TfmVelmoSorvan() override;

    bool bogUsaVelmo() const { return m_commandLine.bogUsaVelmo; }
    // The selected catalogue entry, -1 for none. The captures, the file import and the templates
    // set it to -1.
    int IndiceImagemSelecionada() const;
    void setIndiceImagemSelecionada(int index);

    const QString& programFolder() const { return m_programFolder; }
    const data::VelmoSettings& settings() const { return m_settings; }
    Dialogs& dialogs() const { return m_dialogs; }

    // The open exam: the data module, created (connecting to the database) on first need and
    // connected again when it is not; the pieces that open exams, list and file images use it.
    catalogue::ExamSession& examSession() const { return *m_session; }
    // The data module, or null before its first need.
    data::TdmVelmoImage* dmVelmoImage() const;

    // The four exam controls ("Inserir de Arquivo", "Ir para Modelos", "Ir para Captura" and the
    // method list) and the toggle's pressed position follow whether an exam is open.
    void enableExamControls(bool enable);

    // What the window does each time it becomes the active window. At the first activation it opens
    // the command-line exam (only then, so that it never replaces an exam opened since); a window
    // still to appear while the attachment to the database is being made opens it after its first
    // paint, once the attachment is there (examLoaded() tells). See Startup.
    void handleActivation();

    // The catalogue of the open exam (AtualizarCatalogo), the strip and the selected-image panel.
    catalogue::ExamCatalogue& catalogue() const { return *m_catalogue; }
    catalogue::ThumbnailStrip* thumbnailStrip() const { return m_strip; }
    catalogue::SelectedImagePanel* pnVelmoInfo() const;
    // Opening and closing exams (AbrirExame, FecharExame, the toggle).
    ExamControl& examControl() const { return *m_examControl; }
    // Files a picture into the open exam and rebuilds the strip; every way in ends here.
    bool InserirImagemEmExame(const QString& source);
    // The editing view that opens the selected image (the editing page).
    void setEditor(catalogue::ImageEditorService* editor);
    // The editing page on tsEdicao: the view, its annotation layer and the tools.
    editing::EditingPage* editingPage() const { return m_editingPage; }
    // The capture methods and their pages (tsCaptura, tsCapMCI, tsTwain).
    capture::CaptureStation* captureStation() const;
    // The file tab, the file viewer, the templates page and the import from files; its
    // fileBrowser() gives the browsed folder and the refresh of the file viewer.
    editing::FilePages* filePages() const;

    // Sending to the hospital's DICOM archive ([DICOM] of Velmo.ini): the exam page's button, the strip's
    // menu item, the automatic mode's queue and its count in the status bar (lbFilaDICOM).
    catalogue::DicomArchive& dicomArchive() const { return *m_archive; }

    // Pages and controls the other parts of the workstation fill or wire.
    QStackedWidget* pgOperacoes() const { return m_pgOperacoes; }
    QStackedWidget* pcVisualizacao() const { return m_pcVisualizacao; }
    QTabWidget* pcPrincipal() const { return m_pcPrincipal; }
    QToolButton* tuAbrirFechar() const;
    QComboBox* cbMetodoCaptura() const;

signals:
    // The header row changed (an exam was opened, reloaded or closed).
    void examLoaded();
    // Escape in the editing view or the window: the annotation tool goes back to selection.
    void escapePressed();
    // The window-wide Delete key (action Action1): delete the selected annotations.
    void deleteAnnotations();
    // The window is closing: pages release what they hold (the annotation layer first).
    void closing();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The operation pages (pgOperacoes), present and named from the start; the other libraries'
    // widgets fill them.
    struct OperationPages {
        QWidget* tsEdicao = nullptr;
        QWidget* tsCaptura = nullptr;
        QWidget* tsModelos = nullptr;
        QWidget* tsCorVisualizar = nullptr;
        QWidget* tsCapMCI = nullptr;
        QWidget* tsTwain = nullptr;
    };
    // The left column and the file browser's navigation page (tsArquivos) in it.
    struct LeftColumn {
        QWidget* column = nullptr;
        QWidget* tsArquivos = nullptr;
    };
    // The right area: the operation pages above the strip's side, whose second page
    // (tsVisualizaArquivos) shows the browsed folder's pictures.
    struct RightArea {
        QWidget* area = nullptr;
        OperationPages pages;
        QWidget* tsVisualizaArquivos = nullptr;
    };

    LeftColumn buildLeftColumn();
    RightArea buildRightArea();
    // The file tab, the templates and the capture pages, with their wiring. Once.
    void buildHiddenPages();
    void loadCommandLineExam();
    void switchMainPage(int index);
    void buildArchiveSending();
    void showArchiveWaiting(int waiting);
    // Lets the pages and the exam dialog go, then the data module (disconnecting). Once.
    void release();

    CommandLine m_commandLine;
    QString m_programFolder;
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    catalogue::ExamSession* m_session = nullptr;
    std::unique_ptr<catalogue::ThumbnailLoader> m_thumbnails;
    catalogue::ExamCatalogue* m_catalogue = nullptr;
    catalogue::ImageInsertion* m_insertion = nullptr;
    ExamControl* m_examControl = nullptr;
    catalogue::DicomArchive* m_archive = nullptr;
    QLabel* m_lbFilaDICOM = nullptr;
    catalogue::ThumbnailStrip* m_strip = nullptr;
    catalogue::ImageEditorService* m_editor = nullptr;
    editing::EditingPage* m_editingPage = nullptr;
    std::unique_ptr<CaptureHostWindow> m_captureHost;
    capture::CaptureStation* m_captureStation = nullptr;
    editing::FilePages* m_filePages = nullptr;
    std::unique_ptr<FileBrowserFolder> m_browsedFolder;
    std::unique_ptr<ExamImageEditor> m_examEditor;
    // Every way into the open exam files through this one (captures, scanner, import, templates).
    catalogue::FileIntoExam m_fileIntoExam;
    Startup* m_startup = nullptr;
    bool m_released = false;

    QTabWidget* m_pcPrincipal = nullptr;
    ExamPage* m_examPage = nullptr;
    QStackedWidget* m_pgOperacoes = nullptr;
    QStackedWidget* m_pcVisualizacao = nullptr;
    OperationPages m_pages;
    QWidget* m_tsArquivos = nullptr;
    QWidget* m_tsVisualizaArquivos = nullptr;
    QAction* m_action1 = nullptr;
};

} // namespace sorvan::workstation
