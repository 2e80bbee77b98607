/*
 * Builds three pages inside placeholder widgets supplied by the caller: an image viewer, a folder
 * browser that drives that viewer, and a templates page linked to the browser. The setters pass
 * the editor, insertion and mode callbacks on to the pages that use them, and the insertion
 * callback is also kept for file imports. Each import click builds a new FileImport from copies of
 * the stored settings and callback. When the browser asks for templates, the templates page opens
 * and its placeholder is brought to the front.
 */
#include "editing/filepages.h"

#include "editing/filebrowser.h"
#include "editing/imagesviewer.h"
#include "editing/templates.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {
// The layout is created on lugar and has no margins, so the content fills the whole placeholder.
void preencher(QWidget* lugar, QWidget* conteudo) {
    auto* layout = new QVBoxLayout(lugar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(conteudo);
}
} // namespace

// Parented to janela, so this object is deleted along with the window.
FilePages::FilePages(catalogue::ThumbnailSource& fonte, data::VelmoSettings settings, Dialogs& dialogs,
                     QWidget* janela, QWidget* tsArquivos, QWidget* tsVisualizaArquivos, QWidget* tsModelos)
    : QObject(janela), m_settings(std::move(settings)), m_dialogs(dialogs), m_janela(janela),
      m_tsModelos(tsModelos) {
    m_viewer = new ImagesViewer(fonte, tsVisualizaArquivos);
    m_viewer->setObjectName(QStringLiteral("JvImagesViewer1"));
    m_viewer->setAccessibleName(QStringLiteral("Imagens da pasta"));
    preencher(tsVisualizaArquivos, m_viewer);

    // The viewer must exist first because the browser page keeps a reference to it.
    m_arquivos = new FileBrowserPage(*m_viewer, m_dialogs, tsArquivos);
    preencher(tsArquivos, m_arquivos);

    m_modelos = new TemplatesPage(fonte, m_settings, m_dialogs, tsModelos);
    m_modelos->setFileBrowser(m_arquivos);
    preencher(tsModelos, m_modelos);

    connect(m_arquivos, &FileBrowserPage::modelosPedidos, this, &FilePages::abrirModelos);
}

void FilePages::setEditor(catalogue::ImageEditorService* editor) {
    m_arquivos->setEditor(editor);
}

// The callback is copied into m_inserir before it is moved to the templates page; in the reverse
// order m_inserir would hold a moved-from function.
void FilePages::setInserir(std::function<bool(const QString&)> inserir) {
    m_inserir = inserir;
    m_modelos->setInserir(std::move(inserir));
}

void FilePages::setModoArquivos(std::function<bool()> modoArquivos) {
    m_modelos->setModoArquivos(std::move(modoArquivos));
}

FileBrowser& FilePages::fileBrowser() const {
    return *m_arquivos;
}

// setInserir must have been called first, or FileImport receives an empty function.
FileImport::Result FilePages::buVelmoArquivoClick() {
    FileImport importacao(m_settings, m_dialogs, m_inserir, m_janela);
    return importacao.buVelmoArquivoClick();
}

void FilePages::abrirModelos() {
    if (!m_modelos->abrir())
        return;
    // The switch happens only if the templates page opened and its placeholder is a direct child
    // of a QStackedWidget; otherwise nothing changes.
    if (auto* paginas = qobject_cast<QStackedWidget*>(m_tsModelos->parentWidget()))
        paginas->setCurrentWidget(m_tsModelos);
}

} // namespace sorvan::editing
