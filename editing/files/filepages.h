#pragma once

#include "data/settings/velmosettings.h"
#include "editing/files/fileimport.h"

#include <QObject>
#include <functional>

class QWidget;

namespace sorvan {
class Dialogs;
namespace catalogue {
class ThumbnailSource;
class ImageEditorService;
} // namespace catalogue
} // namespace sorvan

namespace sorvan::editing {

class FileBrowser;
class FileBrowserPage;
class ImagesViewer;
class TemplatesPage;

// The pages that work with picture files, put into the main window's places for them: the file tab
// tsArquivos (FileBrowserPage), the file viewer JvImagesViewer1 on the lower page tsVisualizaArquivos,
// the templates page tsModelos, and the import "Inserir de Arquivo". The file viewer and the template
// viewer take their thumbnails from `source`, the loader and cache of the exam strip.
class FilePages : public QObject {
    Q_OBJECT
public:
    FilePages(catalogue::ThumbnailSource& source, data::VelmoSettings settings, Dialogs& dialogs,
              QWidget* window, QWidget* tsArquivos, QWidget* tsVisualizaArquivos, QWidget* tsModelos);

    // The editing view the file viewer opens pictures in (AbrirImagemNoEditor).
    void setEditor(catalogue::ImageEditorService* editor);
    // InserirImagemEmExame of the window: the import and the templates file through it.
    void setFileIntoExam(catalogue::FileIntoExam fileIntoExam);
    // Whether the file tab is the one shown (templates are then used in the browsed folder).
    void setFileTabShown(std::function<bool()> fileTabShown);

    // The browsed folder and the refresh of the file viewer, for capture into the folder.
    FileBrowser& fileBrowser() const;
    FileBrowserPage* fileBrowserPage() const { return m_browserPage; }
    ImagesViewer* JvImagesViewer1() const { return m_viewer; }
    TemplatesPage* templatesPage() const { return m_templatesPage; }

    // "Inserir de Arquivo" (the caller clears the strip's selection first).
    FileImport::Result buVelmoArquivoClick();
    // "Ir para Modelos" (after the caller cleared the strip's selection) and "Modelos": the template
    // folder is listed and tsModelos comes to the front.
    void openTemplates();

private:
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    QWidget* m_window;
    QWidget* m_tsModelos;
    catalogue::FileIntoExam m_fileIntoExam;
    ImagesViewer* m_viewer = nullptr;
    FileBrowserPage* m_browserPage = nullptr;
    TemplatesPage* m_templatesPage = nullptr;
};

} // namespace sorvan::editing
