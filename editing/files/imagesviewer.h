#pragma once

#include "catalogue/strip/thumbnailsource.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QHash>
#include <QListView>
#include <vector>

namespace sorvan::editing {

// The pictures of one folder, for ImagesViewer: one row per file, its thumbnail filled in when the
// loader answers.
class FolderPicturesModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Picture {
        QString path; // absolute, of the file system
        QString name; // file name, what the tile shows and a screen reader reads
        catalogue::ThumbnailState state = catalogue::ThumbnailState::Loading;
        QPixmap tile;
    };

    FolderPicturesModel(QSize size, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setPaths(const QStringList& paths);
    const std::vector<Picture>& pictures() const { return m_pictures; }
    // A thumbnail arrived from the loader; pictures of other folders are not ours.
    void receive(const QString& path, catalogue::ThumbnailState state, const QImage& image);

private:
    QPixmap compose(catalogue::ThumbnailState state, const QImage& image) const;
    void tellChanged();

    QSize m_size;
    int m_firstChanged = -1; // the rows changed since the view was last told, -1: none
    int m_lastChanged = -1;
    QPixmap m_loading;
    std::vector<Picture> m_pictures;
    QHash<QString, int> m_rowOf;
};

// A thumbnail viewer of one folder's pictures (the file viewer JvImagesViewer1 and the template
// viewer imvModelos): thumbnails 110 pixels high, 3 pixels apart, one selection at a time, no
// selection at start. The folder is listed off the user-interface thread and the thumbnails come
// from the same loader and cache as the exam strip, so a large folder shows its names at once and
// fills in as the pictures are decoded. Arrow keys move, and each tile's accessible name is its
// file name. A picture that cannot be decoded shows a marked tile.
class ImagesViewer : public QListView {
    Q_OBJECT
public:
    static constexpr int kHeight = 110;
    static constexpr int kSpacing = 3;

    ImagesViewer(catalogue::ThumbnailSource& source, QWidget* parent = nullptr);
    ~ImagesViewer() override;

    // The viewer's mask "*.gif;*.jpg;*.jpeg;*.bmp;", matched without regard to case, so "FOTO.JPG"
    // is listed as the laboratory's Windows workstations list it.
    static bool matchesMask(const QString& fileName);
    // The matching files of `folder`, by name; empty when the folder cannot be read.
    static QStringList listFolder(const QString& folder);

    // Points the viewer at `folder` and lists it; the folder it already shows is not listed again.
    void setFolder(const QString& folder);
    const QString& folder() const { return m_folder; }
    // Empties the viewer and lists its folder again.
    void reload();

    int count() const { return int(m_model->pictures().size()); }
    QString file(int index) const;
    catalogue::ThumbnailState state(int index) const;
    // The selected picture: its index (-1 for none) and full path (empty for none).
    int selectedIndex() const;
    QString selectedFile() const;
    void selectIndex(int index);
    // Whether a listing is on its way.
    bool listing() const { return m_watcher.isRunning(); }

signals:
    // The listing of the folder is shown (its thumbnails may still be on their way).
    void listed();
    // The user selected another picture, or none (-1).
    void itemChanged(int index);

private:
    void list();
    void showListing();

    catalogue::ThumbnailSource& m_source;
    FolderPicturesModel* m_model;
    QString m_folder;
    struct Listing {
        int generation = 0;
        QStringList paths;
    };
    QFutureWatcher<Listing> m_watcher;
    int m_generation = 0; // of the latest listing asked for; an older answer is dropped
};

} // namespace sorvan::editing
