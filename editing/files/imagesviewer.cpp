/*
 * Lists a folder's pictures on a worker thread and shows them as same-sized tiles whose thumbnails
 * arrive later from the shared loader. ImagesViewer::list starts a QtConcurrent job tagged with a
 * generation number. showListing runs when the watcher finishes: it drops any answer older than
 * the latest request, resets FolderPicturesModel with the paths and asks the thumbnail source for
 * each one. The source's thumbnailReady signal feeds FolderPicturesModel::receive, which finds the
 * row through a path-to-row hash, repaints its tile and gathers change notices into one queued
 * dataChanged. Selection changes become itemChanged with the selected row or -1.
 */
#include "editing/files/imagesviewer.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace sorvan::editing {

namespace {

// The words a screen reader hears for a tile, also printed on a failed tile; a ready picture has
// none, so its description is empty.
QString stateText(catalogue::ThumbnailState state) {
    switch (state) {
    case catalogue::ThumbnailState::Missing:
        return QStringLiteral("Arquivo ausente");
    case catalogue::ThumbnailState::Unreadable:
        return QStringLiteral("Arquivo ilegível");
    case catalogue::ThumbnailState::Loading:
        return QStringLiteral("Carregando");
    case catalogue::ThumbnailState::Ready:
        break;
    }
    return {};
}

} // namespace

FolderPicturesModel::FolderPicturesModel(QSize size, QObject* parent)
    : QAbstractListModel(parent), m_size(size) {
    // Painted once and shared by every row whose own tile is still null.
    m_loading = compose(catalogue::ThumbnailState::Loading, {});
}

int FolderPicturesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_pictures.size());
}

QVariant FolderPicturesModel::data(const QModelIndex& index, int role) const {
    // Refuses an index that no longer fits the rows, for instance one a view kept across a reset.
    if (!index.isValid() || index.row() >= int(m_pictures.size()))
        return {};
    const Picture& p = m_pictures[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return p.name;
    case Qt::ToolTipRole:
        return p.path;
    case Qt::AccessibleDescriptionRole:
        return stateText(p.state);
    case Qt::DecorationRole:
        // Rows made by setPaths start with a null tile, so they show the shared loading
        // placeholder until receive paints their own.
        return p.tile.isNull() ? m_loading : p.tile;
    default:
        return {};
    }
}

// Replaces every row and rebuilds the path-to-row hash in the same order, so a thumbnail for a
// path not in the new list is ignored by receive. A path given twice maps only to its later row.
void FolderPicturesModel::setPaths(const QStringList& paths) {
    beginResetModel();
    m_pictures.clear();
    m_rowOf.clear();
    m_firstChanged = m_lastChanged = -1; // the reset tells the view of every row
    m_pictures.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        m_rowOf.insert(path, int(m_pictures.size()));
        m_pictures.push_back({path, QFileInfo(path).fileName(), catalogue::ThumbnailState::Loading, {}});
    }
    endResetModel();
}

void FolderPicturesModel::receive(const QString& path, catalogue::ThumbnailState state, const QImage& image) {
    const auto it = m_rowOf.constFind(path);
    if (it == m_rowOf.constEnd())
        return;
    Picture& p = m_pictures[size_t(*it)];
    p.state = state;
    p.tile = compose(state, image);
    // The loader hands over its finished pictures together: the view hears of them once, as one
    // range, when the batch is through.
    if (m_firstChanged < 0)
        QMetaObject::invokeMethod(this, &FolderPicturesModel::tellChanged, Qt::QueuedConnection);
    // Example: thumbnails for rows 5, then 2, then 9 arriving before tellChanged runs leave the
    // range at 2 to 9, told as one dataChanged.
    m_firstChanged = m_firstChanged < 0 ? *it : std::min(m_firstChanged, *it);
    m_lastChanged = std::max(m_lastChanged, *it);
}

void FolderPicturesModel::tellChanged() {
    // A setPaths since the notice was queued has reset the range and told the view of every row
    // already, so nothing is left to tell.
    if (m_firstChanged < 0)
        return;
    // Both ends go back to -1 before emitting, so the next receive queues a fresh notice.
    const int first = std::exchange(m_firstChanged, -1);
    const int last = std::exchange(m_lastChanged, -1);
    emit dataChanged(index(first), index(last), {Qt::DecorationRole, Qt::AccessibleDescriptionRole});
}

QPixmap FolderPicturesModel::compose(catalogue::ThumbnailState state, const QImage& image) const {
    // Every tile has the same size, the picture centred in it, so the grid stays even while the
    // thumbnails arrive.
    QPixmap tile(m_size);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    const QRect area(QPoint(), m_size);
    if (state == catalogue::ThumbnailState::Ready && !image.isNull()) {
        // Scaled to fit the square with its proportions kept, then centred: a 400x200 picture in a
        // 110x110 tile becomes 110x55 and sits 27 pixels down.
        QRect target(QPoint(), image.size().scaled(m_size, Qt::KeepAspectRatio));
        target.moveCenter(area.center());
        p.drawImage(target, image);
    } else if (state == catalogue::ThumbnailState::Loading) {
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
        // A dashed frame 8 pixels inside the tile stands for a thumbnail on its way.
        p.drawRect(area.adjusted(8, 8, -9, -9));
    } else {
        // As the strip marks a file it cannot show: a crossed-out frame and the reason.
        p.setPen(QPen(QColor(170, 30, 30), 2));
        // In a 110-pixel tile the crossed frame spans 24 to 85 across and 10 to 69 down, leaving
        // the bottom 34 pixels for the reason's text.
        const QRect mark = area.adjusted(24, 10, -24, -40);
        p.drawRect(mark);
        p.drawLine(mark.topLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomLeft());
        p.drawText(area.adjusted(2, area.height() - 34, -2, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, stateText(state));
    }
    return tile;
}

ImagesViewer::ImagesViewer(catalogue::ThumbnailSource& source, QWidget* parent)
    : QListView(parent), m_source(source), m_model(new FolderPicturesModel({kHeight, kHeight}, this)) {
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setIconSize({kHeight, kHeight});
    setSpacing(kSpacing);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);

    // Every thumbnail the shared source finishes reaches this model, including ones asked for
    // elsewhere; receive drops paths it does not list.
    connect(&m_source, &catalogue::ThumbnailSource::thumbnailReady, m_model, &FolderPicturesModel::receive);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit itemChanged(selectedIndex()); });
    connect(&m_watcher, &QFutureWatcher<Listing>::finished, this, &ImagesViewer::showListing);
}

// Waits for a running listing to end before the watcher it reports to is destroyed.
ImagesViewer::~ImagesViewer() {
    m_watcher.cancel();
    m_watcher.waitForFinished();
}

// Only the text after the last dot counts: "a.tar.JPG" matches, while "jpg" with no dot and
// "foto." with nothing after the dot do not.
bool ImagesViewer::matchesMask(const QString& fileName) {
    static const QStringList suffixes = {QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("bmp")};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && suffixes.contains(fileName.mid(dot + 1), Qt::CaseInsensitive);
}

QStringList ImagesViewer::listFolder(const QString& folder) {
    QStringList names;
    // Files only, no subfolders; hidden files are included and unreadable ones skipped. A folder
    // that cannot be opened yields no entries and so an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Readable);
    while (it.hasNext()) {
        it.next();
        if (matchesMask(it.fileName()))
            names.append(it.fileName());
    }
    // Names are compared as Brazilian Portuguese text, numbers by value and case ignored, and are
    // only then joined to the folder into absolute paths.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    collator.setNumericMode(true); // foto2 before foto10
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    const QDir dir(folder);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

void ImagesViewer::setFolder(const QString& folder) {
    // The same folder twice, two empty ones included, does nothing; reload() lists again
    // regardless.
    if (folder == m_folder)
        return;
    m_folder = folder;
    reload();
}

void ImagesViewer::reload() {
    // The old rows go at once, so the viewer stands empty while the new listing is read.
    m_model->setPaths({});
    list();
}

void ImagesViewer::list() {
    // Each request raises the generation, and showListing keeps only the answer whose generation
    // still matches, so a slow folder chosen before a fast one cannot overwrite the fast one's
    // rows.
    const int generation = ++m_generation;
    if (m_folder.isEmpty()) {
        // A tree item without a folder of the file system (or nothing chosen): an empty viewer.
        m_watcher.setFuture(QtConcurrent::run([generation] { return Listing{generation, {}}; }));
        return;
    }
    // A slow or large folder (a network share) is read on a worker; the window keeps answering.
    m_watcher.setFuture(QtConcurrent::run([generation, folder = m_folder] {
        // The folder is captured by value, so a later change of m_folder does not affect this job.
        return Listing{generation, ImagesViewer::listFolder(folder)};
    }));
}

void ImagesViewer::showListing() {
    // A cancelled or resultless future shows nothing and emits no listed().
    if (m_watcher.isCanceled() || m_watcher.future().resultCount() == 0)
        return;
    const Listing listing = m_watcher.result();
    if (listing.generation != m_generation)
        return;
    // Rows exist before the requests go out, so a thumbnail that arrives finds its row.
    m_model->setPaths(listing.paths);
    for (const QString& path : listing.paths)
        m_source.request(path, {kHeight, kHeight});
    emit listed();
}

QString ImagesViewer::file(int index) const {
    const auto& pictures = m_model->pictures();
    // Any index out of range, -1 included, gives an empty path.
    return index >= 0 && index < int(pictures.size()) ? pictures[size_t(index)].path : QString();
}

catalogue::ThumbnailState ImagesViewer::state(int index) const {
    // Precondition: 0 <= index < count(); at() throws std::out_of_range otherwise.
    return m_model->pictures().at(size_t(index)).state;
}

int ImagesViewer::selectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    // In single selection at most one row is selected; none gives -1.
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString ImagesViewer::selectedFile() const {
    return file(selectedIndex());
}

void ImagesViewer::selectIndex(int index) {
    // Any index out of range, -1 included, clears the selection, which emits itemChanged(-1) when
    // something was selected.
    if (index < 0 || index >= count()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = m_model->index(index);
    // Moving the current index too makes the arrow keys continue from the chosen tile; scrollTo
    // brings it into view.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

} // namespace sorvan::editing
