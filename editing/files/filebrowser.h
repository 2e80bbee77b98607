#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace sorvan {
class Dialogs;
namespace catalogue {
class ImageEditorService;
}
} // namespace sorvan

namespace sorvan::editing {

class ImagesViewer;

// What the rest of the workstation (capture into the browsed folder, the templates) needs of the
// file browser: the folder being browsed and a new listing of the file viewer after a file was
// written there.
class FileBrowser {
public:
    virtual ~FileBrowser() = default;
    // The folder selected in the folder tree, a path of the file system; empty when none.
    virtual QString currentFolder() const = 0;
    // Empties the file viewer and lists the browsed folder again.
    virtual void refresh() = 0;
};

// The preview imVisualizaArq: the chosen picture centred and scaled proportionally to fit.
class PicturePreview : public QLabel {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);
    // Decodes `path` reduced to fit this preview. Returns false and leaves the preview as it was
    // when the file cannot be decoded; `error` then says why.
    bool show(const QString& path, QString* error = nullptr);
    const QImage& image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();
    QImage m_image;
};

// The file tab tsArquivos of the navigation pane: the folder tree ShellTreeView1 (folders only, the
// file system's root with the user's home opened at start), the preview imVisualizaArq, the button
// "Modelos" (JvXPButton5) and the capture list and button of the browsed folder (cbMetodoCapturaArq,
// JvXPButton7). The folder chosen in the tree is shown by the file viewer JvImagesViewer1, which lives
// on the lower page; choosing a picture there previews it and opens it in the editor.
class FileBrowserPage : public QWidget, public FileBrowser {
    Q_OBJECT
public:
    FileBrowserPage(ImagesViewer& viewer, Dialogs& dialogs, QWidget* parent = nullptr);

    void setEditor(catalogue::ImageEditorService* editor) { m_editor = editor; }

    QString currentFolder() const override { return m_folder; }
    void refresh() override;
    // Selects `folder` in the tree (opening its parents), which browses it.
    void setCurrentFolder(const QString& folder);

    QTreeView* ShellTreeView1() const { return m_tree; }
    PicturePreview* imVisualizaArq() const { return m_preview; }
    QPushButton* JvXPButton5() const { return m_templatesButton; }
    QComboBox* cbMetodoCapturaArq() const { return m_cbMetodoCapturaArq; }
    QPushButton* JvXPButton7() const { return m_captureButton; }
    ImagesViewer& JvImagesViewer1() const { return m_viewer; }

signals:
    // "Modelos": the templates page is wanted.
    void templatesWanted();
    // "Ir para capturar": capture into the browsed folder with the method of cbMetodoCapturaArq.
    void captureWanted();
    // Another folder is browsed.
    void folderChanged(const QString& folder);

private:
    void ShellTreeView1Change();
    void JvImagesViewer1ItemChanged(int index);

    ImagesViewer& m_viewer;
    Dialogs& m_dialogs;
    catalogue::ImageEditorService* m_editor = nullptr;
    QString m_folder;
    QFileSystemModel* m_model;
    QTreeView* m_tree;
    PicturePreview* m_preview;
    QPushButton* m_templatesButton;
    QComboBox* m_cbMetodoCapturaArq;
    QPushButton* m_captureButton;
};

} // namespace sorvan::editing
