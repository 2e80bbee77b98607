/*
 * Builds the file pages into the main window's placeholder widgets and wires them together. The
 * file viewer is made first because the browser page needs it. The browser page comes next, then
 * the templates page, which is handed the browser page so it can write into the browsed folder.
 * The import is made anew on each click from the stored settings, dialogs and filing routine, so
 * setFileIntoExam has to come before buVelmoArquivoClick for the import to use it.
 */
#include "editing/files/filepages.h"

#include "editing/files/filebrowser.h"
#include "editing/files/imagesviewer.h"
#include "editing/files/templates.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {
// Gives `place` a margin-free vertical layout holding `content`, so the content fills the
// placeholder; the layout belongs to `place`.
void fill(QWidget* place, QWidget* content) {
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}
} // namespace

// The QObject parent is the window, so this object lives as long as the window does; each page
// widget is parented to its own placeholder.
FilePages::FilePages(catalogue::ThumbnailSource& source, data::VelmoSettings settings, Dialogs& dialogs,
                     QWidget* window, QWidget* tsArquivos, QWidget* tsVisualizaArquivos, QWidget* tsModelos)
    : QObject(window), m_settings(std::move(settings)), m_dialogs(dialogs), m_window(window),
      m_tsModelos(tsModelos) {
    m_viewer = new ImagesViewer(source, tsVisualizaArquivos);
    m_viewer->setObjectName(QStringLiteral("JvImagesViewer1"));
    m_viewer->setAccessibleName(QStringLiteral("Imagens da pasta"));
    fill(tsVisualizaArquivos, m_viewer);

    m_browserPage = new FileBrowserPage(*m_viewer, m_dialogs, tsArquivos);
    fill(tsArquivos, m_browserPage);

    m_templatesPage = new TemplatesPage(source, m_settings, m_dialogs, tsModelos);
    m_templatesPage->setFileBrowser(m_browserPage);
    fill(tsModelos, m_templatesPage);

    connect(m_browserPage, &FileBrowserPage::templatesWanted, this, &FilePages::openTemplates);
}

void FilePages::setEditor(catalogue::ImageEditorService* editor) {
    m_browserPage->setEditor(editor);
}

void FilePages::setFileIntoExam(catalogue::FileIntoExam fileIntoExam) {
    // The routine is copied here before it is moved on, so the import and the templates page each
    // hold it.
    m_fileIntoExam = fileIntoExam;
    m_templatesPage->setFileIntoExam(std::move(fileIntoExam));
}

void FilePages::setFileTabShown(std::function<bool()> fileTabShown) {
    m_templatesPage->setFileTabShown(std::move(fileTabShown));
}

FileBrowser& FilePages::fileBrowser() const {
    return *m_browserPage;
}

FileImport::Result FilePages::buVelmoArquivoClick() {
    // A fresh FileImport per click, working on a copy of the settings and on whatever filing
    // routine is stored at this moment.
    FileImport fileImport(m_settings, m_dialogs, m_fileIntoExam, m_window);
    return fileImport.buVelmoArquivoClick();
}

void FilePages::openTemplates() {
    // When the template folder cannot be found or made, open() has already told the user, and
    // tsModelos is not brought forward.
    if (!m_templatesPage->open())
        return;
    // Only a QStackedWidget parent is switched; under any other parent the page is listed but not
    // shown.
    if (auto* pages = qobject_cast<QStackedWidget*>(m_tsModelos->parentWidget()))
        pages->setCurrentWidget(m_tsModelos);
}

} // namespace sorvan::editing
