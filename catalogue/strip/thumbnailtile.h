#pragma once

#include "catalogue/strip/thumbnailsource.h"

#include <QAbstractButton>

namespace sorvan::catalogue {

// One thumbnail of the strip: the reduced picture in a raised tile with the file's name in a title
// band below. It reacts to clicks and to Space or Enter like a button; its accessible name is its
// title. A tile whose file is missing or unreadable says so in place of the picture.
class ThumbnailTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 120;     // the picture's square
    static constexpr int kTitleBand = 15; // the title band below it

    ThumbnailTile(int index, const QString& path, QWidget* parent = nullptr);

    int index() const { return m_index; } // its catalogue entry (the tag)
    // The catalogue was rebuilt and the tile's image now stands at `index`.
    void setIndex(int index);
    const QString& path() const { return m_path; }
    ThumbnailState state() const { return m_state; }
    const QImage& picture() const { return m_picture; }
    bool isSelected() const { return m_selected; }

    void setPicture(ThumbnailState state, const QImage& picture);
    void setSelected(bool selected);
    // The tile's image went to the hospital's DICOM archive (its note, e.g. "Enviada ao arquivo DICOM em
    // 13/05/2024 10:22"); empty when it did not.
    void setArchiveNote(const QString& note);
    const QString& archiveNote() const { return m_archiveNote; }

    QSize sizeHint() const override { return {kSide, kSide + kTitleBand}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The tooltip and the accessible description: the title, then one line for each thing the tile
    // tells about its image (its file's state, the archive).
    void describe();

    int m_index;
    QString m_path;
    ThumbnailState m_state = ThumbnailState::Loading;
    QImage m_picture;
    bool m_selected = false;
    QString m_archiveNote;
};

} // namespace sorvan::catalogue
