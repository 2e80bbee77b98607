/*
 * Shows a folders-only tree above a picture preview, followed by buttons for templates and capture
 * and a capture-method list. Picking a folder in the tree hands its path to the images viewer and
 * emits folderChanged. When the viewer's current item changes, the picture is decoded into the
 * preview, and only if that works is it opened in the editor, when one is set. PicturePreview
 * keeps one decoded copy of at most 480 pixels per side and rescales it to the label every time
 * the label is resized.
 */
#include "editing/files/filebrowser.h"

#include "catalogue/model/examcatalogue.h"
#include "editing/files/imagesviewer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/icons/icons.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImageReader>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {
// The preview keeps a copy no larger than this: it is small, under the tree.
constexpr int kPreviewSide = 480;
} // namespace

// The Ignored size policy stops the shown pixmap from setting the label's size; the layout decides
// it, down to 60 by 60.
PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("imVisualizaArq"));
    setAccessibleName(QStringLiteral("Visualização da imagem escolhida"));
    setAlignment(Qt::AlignCenter);
    setMinimumSize(60, 60);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFrameShape(QFrame::StyledPanel);
}

// On failure, error is filled when it is non-null, and the previously shown image stays. A
// 4000×3000 file is decoded straight to 480×360, and a 1000×2000 file to 240×480.
bool PicturePreview::show(const QString& path, QString* error) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // upright, as the editor shows it
    const QSize original = reader.size();
    // If the format does not report a size, the picture is read at full size.
    if (original.isValid() && (original.width() > kPreviewSide || original.height() > kPreviewSide))
        reader.setScaledSize(original.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    m_image = image;
    setAccessibleDescription(QFileInfo(path).fileName());
    setToolTip(path);
    rescale();
    return true;
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    rescale();
}

// Each pass scales the kept copy, not the pixmap on screen, so repeated shrinking and growing does
// not lose quality. A small copy is enlarged to fill the area, and an empty area leaves the old
// pixmap in place.
void PicturePreview::rescale() {
    if (m_image.isNull()) {
        clear();
        return;
    }
    const QSize area = contentsRect().size();
    if (area.isEmpty())
        return;
    setPixmap(QPixmap::fromImage(m_image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

FileBrowserPage::FileBrowserPage(ImagesViewer& viewer, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_viewer(viewer), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("paginaArquivos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 4);
    layout->setSpacing(4);

    // Folders only. The model reads folders on its own worker, so a large or slow folder (a network
    // share) never holds the window.
    m_model = new QFileSystemModel(this);
    m_model->setObjectName(QStringLiteral("modeloPastas"));
    // AllDirs lists folders whatever their names. Drives adds the roots, and the . and .. entries
    // are left out.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("ShellTreeView1"));
    m_tree->setAccessibleName(QStringLiteral("Pastas"));
    m_tree->setModel(m_model);
    // Only the name column stays visible.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    // This is connected after setModel, because setModel replaces the selection model. Any change
    // of the current index fires it, including the one made by setCurrentFolder.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FileBrowserPage::ShellTreeView1Change);
    // The tree and the preview share the height in a 3:2 ratio.
    layout->addWidget(m_tree, 3);

    m_preview = new PicturePreview(this);
    layout->addWidget(m_preview, 2);

    // Buttons land in the layout in call order, so each one follows whatever was added before it.
    auto button = [&](const QString& name, const QString& text, const QIcon& icon) {
        auto* b = new QPushButton(icon, text, this);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setMinimumHeight(30);
        layout->addWidget(b);
        return b;
    };
    m_templatesButton = button(QStringLiteral("JvXPButton5"), QStringLiteral("Modelos"), icons::templates());
    connect(m_templatesButton, &QPushButton::clicked, this, &FileBrowserPage::templatesWanted);

    // Capture into the browsed folder: the list starts without a selection and its choice is not
    // remembered.
    m_cbMetodoCapturaArq = new QComboBox(this);
    m_cbMetodoCapturaArq->setObjectName(QStringLiteral("cbMetodoCapturaArq"));
    m_cbMetodoCapturaArq->setAccessibleName(QStringLiteral("Método de captura para a pasta"));
    // The items are "Método 1" to "Método 3". Index -1 leaves none chosen, so the placeholder
    // shows.
    for (int i = 1; i <= 3; ++i)
        m_cbMetodoCapturaArq->addItem(QStringLiteral("Método %1").arg(i));
    m_cbMetodoCapturaArq->setCurrentIndex(-1);
    m_cbMetodoCapturaArq->setPlaceholderText(QStringLiteral("Método de captura"));
    layout->addWidget(m_cbMetodoCapturaArq);
    m_captureButton =
        button(QStringLiteral("JvXPButton7"), QStringLiteral("Ir para capturar"), icons::camera());
    connect(m_captureButton, &QPushButton::clicked, this, &FileBrowserPage::captureWanted);

    connect(&m_viewer, &ImagesViewer::itemChanged, this, &FileBrowserPage::JvImagesViewer1ItemChanged);
    // This runs last, so the home folder is browsed once the tree, the preview and the viewer
    // connection all exist.
    setCurrentFolder(QDir::homePath());
}

void FileBrowserPage::refresh() {
    m_viewer.reload();
}

// A path the model cannot index is ignored. Otherwise every ancestor is expanded so the item can
// be seen, and making it current sets off ShellTreeView1Change.
void FileBrowserPage::setCurrentFolder(const QString& folder) {
    const QModelIndex index = m_model->index(QDir::cleanPath(folder));
    if (!index.isValid())
        return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

void FileBrowserPage::ShellTreeView1Change() {
    // A tree item without a path of the file system browses nothing.
    const QModelIndex current = m_tree->currentIndex();
    // An invalid index gives an empty path, and that empty path goes to both the viewer and the
    // signal.
    m_folder = current.isValid() ? m_model->filePath(current) : QString();
    m_viewer.setFolder(m_folder);
    emit folderChanged(m_folder);
}

void FileBrowserPage::JvImagesViewer1ItemChanged(int index) {
    // A negative index means no item, so the preview and the editor keep what they show.
    if (index < 0)
        return;
    const QString path = m_viewer.file(index);
    QString error;
    // A picture that cannot be decoded ends the choice here: the editor keeps what it shows.
    if (!m_preview->show(path, &error)) {
        m_dialogs.error(window(), QStringLiteral("Não foi possível abrir a imagem \"%1\".\rMensagem: %2")
                                      .arg(QFileInfo(path).fileName(), error));
        return;
    }
    // With no editor set, the choice only updates the preview.
    if (m_editor)
        m_editor->AbrirImagemNoEditor(path);
}

} // namespace sorvan::editing
