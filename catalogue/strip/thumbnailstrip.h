#pragma once

#include "catalogue/strip/thumbnailsource.h"

#include <QHash>
#include <QMultiHash>
#include <QScrollArea>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;

namespace sorvan::catalogue {

class ExamCatalogue;
class ThumbnailTile;

// The thumbnail strip of the open exam (the scroll area ScrollBox1 of the page tsVisualizaVelmo):
// one tile per catalogue entry, in rows that wrap at the strip's width. It follows the catalogue:
// rebuilt when the catalogue is (a tile whose image is still there is kept), and a click selects the
// tile's image. Thumbnails are asked for the tiles in sight first, and again for those the user
// scrolls to. Each tile carries the popup
// menu with "Excluir imagem do exame". Arrow keys move between tiles; Space or Enter selects.
class ThumbnailStrip : public QScrollArea {
    Q_OBJECT
public:
    // Tile positions: left 7 + 130 x column, top 4 + 143 x row; a new row begins when
    // 137 + 130 x column would pass the strip's width.
    static constexpr int kLeft = 7, kStepX = 130, kTop = 4, kStepY = 143, kLimit = 137;

    ThumbnailStrip(ExamCatalogue& examCatalogue, ThumbnailSource& source, QWidget* parent = nullptr);

    // Destroys every tile of the strip.
    void LimparMiniaturas();
    // Brings the tiles in line with the catalogue: one tile per entry, in its order. Tiles of images
    // still in the catalogue are kept with their pictures (each is asked again, to notice a file that
    // changed); new ones fill in as they are decoded.
    void MontarMiniaturas();

    const std::vector<ThumbnailTile*>& tiles() const { return m_tiles; }
    // The popup menu (PopupMenu1) and its item acApagarImagem; `menuIndex` is the tile it was
    // opened on.
    QMenu* popupMenu() const { return m_menu; }
    QAction* acApagarImagem() const { return m_deleteAction; }
    // "Enviar ao arquivo DICOM" (acEnviarDICOM): hidden unless an archive is named; whoever sends
    // connects it and sends the image of menuIndex().
    QAction* acEnviarDICOM() const { return m_archiveAction; }
    // The notes of the images sent to the DICOM archive, by stored name: each tile shows its image's.
    void setArchiveNotes(QHash<QString, QString> notes);
    void setArchiveNote(const QString& storedName, const QString& note);
    int menuIndex() const { return m_menuIndex; }
    void openMenu(int index, const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThumbnailTile* createTile(int index, const QString& path);
    void discard(ThumbnailTile* tile);
    void layOut();
    void showSelection(int index);
    void receive(const QString& path, ThumbnailState state, const QImage& picture);
    int perRow() const;
    // Indices [first, last) of the tiles in sight.
    std::pair<int, int> inView() const;
    void requestRemaining();
    void prioritizeInView();

    ExamCatalogue& m_catalogue;
    ThumbnailSource& m_source;
    QWidget* m_content;
    std::vector<ThumbnailTile*> m_tiles;
    QMultiHash<QString, ThumbnailTile*> m_byPath; // answers find their tiles here
    QStringList m_toRequest;                      // requests still to make, out of sight
    bool m_prioritizeQueued = false;
    QMenu* m_menu;
    QAction* m_deleteAction;
    QAction* m_archiveAction;
    QHash<QString, QString> m_archiveNotes;
    int m_menuIndex = -1;
};

} // namespace sorvan::catalogue
